#include "conversation/addressed_to_me.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversation/text_functions.h"
#include "core/text.h"
#include "users/channel.h"

namespace vex {

namespace {

// NamesEqual of the two; most pairs differ in their first letters.
bool SameName(const std::string& a, const std::string& b) {
  if (FoldAscii(a[0]) != FoldAscii(b[0])) return false;
  return NamesEqual(a.c_str(), b.c_str()) != 0;
}

bool IsOneOf(std::string_view word,
             std::initializer_list<std::string_view> choices) {
  for (std::string_view choice : choices) {
    if (word == choice) return true;
  }
  return false;
}

bool BeginsWithGreeting(const char* text) {
  // Every greeting begins with one of these three letters.
  if (*text != 'h' && *text != 'a' && *text != 'g') return false;
  for (const char* greeting : {"hello", "hi", "hail", "allo", "ho", "greetings",
                               "greets", "greetz", "hey", "howdy"}) {
    if (HasPrefix(text, greeting)) return true;
  }
  return false;
}

// The folded needle of `name`, folded again only when the name is no longer
// `source`, the name it was folded from.
const FoldedNeedle& FoldedFrom(const std::string& name, std::string& source,
                               FoldedNeedle& folded) {
  if (name != source) {
    source = name;
    folded = FoldedNeedle(LowerCopy(name.c_str()));
  }
  return folded;
}

}  // namespace

const FoldedNeedle& Addressing::OwnNameFolded() {
  return FoldedFrom(channel_.uniqueName(), ownNameSource_, ownNameFolded_);
}

int Addressing::IsAddressedToMe(const std::string& speaker,
                                const std::string& text) {
  // The bot never answers itself.
  if (SameName(speaker, channel_.uniqueName())) return 0;
  // Alone with one other user, every line is for the bot.
  if (channel_.roster().Count() == 2) return 1;
  const FoldedNeedle& needle =
      FoldedFrom(channel_.uniqueName(), ownNameSource_, ownNameFolded_);
  // The first or the last word can be the own name, and the line can
  // mention it, only where the line holds it, letter case aside; without
  // it, only the last speaker keeps the bot's attention. Most channel talk
  // is decided here. (The words, and the mention, end at a NUL, and so does
  // the search.)
  if (!needle.folded().empty() && !SameName(lastSpeaker_, speaker) &&
      !needle.FoundIn(text.c_str())) {
    return 0;
  }
  return IsAddressedByWords(speaker, text, needle.folded());
}

int Addressing::IsAddressedByWords(const std::string& speaker,
                                   const std::string& text,
                                   const std::string& me) {
  // The words hold no NUL, so comparing them whole with A-Z folded is what
  // NamesEqual does.
  const std::string_view first = FirstNameWordView(text.c_str());
  if (EqualFoldingAscii(first, me)) return 1;
  const std::string_view last = LastNameWordView(text.c_str());
  if (EqualFoldingAscii(last, me)) return 1;
  const bool mentionsMe = FindText(text.c_str(), me.c_str()) != nullptr;
  // Every test below can only answer 0, and without a mention or the last
  // speaker the answer is 0 anyway: most channel talk needs no lookup.
  if (!mentionsMe && !SameName(lastSpeaker_, speaker)) {
    return 0;
  }
  const bool lastIsPresent = channel_.roster().Find(last) != nullptr;
  // A greeting to another user or to everybody is not for the bot.
  if ((lastIsPresent || IsOneOf(last, {"all", "everyone", "everybody"})) &&
      !mentionsMe && BeginsWithGreeting(text.c_str())) {
    return 0;
  }
  if (IsOneOf(first, {"everyone", "anyone", "everybody", "every"}) &&
      !mentionsMe) {
    return 0;
  }
  // A line that begins or ends with another user's name is for that user.
  if (channel_.roster().Find(first) != nullptr) return 0;
  if (lastIsPresent) return 0;
  if (mentionsMe) return 1;
  // The user the bot talked with last keeps its attention.
  return SameName(lastSpeaker_, speaker);
}

void Addressing::SetLastSpeaker(std::string_view speaker) {
  lastSpeaker_.assign(speaker.substr(0, kMaxNameLength));
}

}  // namespace vex
