#include <string>

#include "conversation/text_functions.h"
#include "core/chat_client.h"

namespace vex {

namespace {

bool IsOneOf(const std::string& word,
             std::initializer_list<const char*> choices) {
  for (const char* choice : choices) {
    if (word == choice) return true;
  }
  return false;
}

bool BeginsWithGreeting(const char* text) {
  for (const char* greeting : {"hello", "hi", "hail", "allo", "ho", "greetings",
                               "greets", "greetz", "hey", "howdy"}) {
    if (HasPrefix(text, greeting)) return true;
  }
  return false;
}

}  // namespace

int ChatClient::IsAddressedToMe(const std::string& speaker,
                                const std::string& text) {
  // The bot never answers itself.
  if (NamesEqual(speaker.c_str(), uniqueName.c_str())) return 0;
  // Alone with one other user, every line is for the bot.
  if (roster.Count() == 2) return 1;
  const std::string me = LowerCopy(uniqueName.c_str());
  const std::string first = FirstNameWord(text.c_str());
  if (NamesEqual(first.c_str(), me.c_str())) return 1;
  const std::string last = LastNameWord(text.c_str());
  if (NamesEqual(last.c_str(), me.c_str())) return 1;
  const bool mentionsMe = FindText(text.c_str(), me.c_str()) != nullptr;
  // A greeting to another user or to everybody is not for the bot.
  if ((roster.Find(last) != nullptr ||
       IsOneOf(last, {"all", "everyone", "everybody"})) &&
      !mentionsMe && BeginsWithGreeting(text.c_str())) {
    return 0;
  }
  if (IsOneOf(first, {"everyone", "anyone", "everybody", "every"}) &&
      !mentionsMe) {
    return 0;
  }
  // A line that begins or ends with another user's name is for that user.
  if (roster.Find(first) != nullptr) return 0;
  if (roster.Find(last) != nullptr) return 0;
  if (mentionsMe) return 1;
  // The user the bot talked with last keeps its attention.
  return NamesEqual(lastSpeaker.c_str(), speaker.c_str());
}

}  // namespace vex
