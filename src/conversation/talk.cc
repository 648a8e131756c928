#include <cstring>
#include <string>

#include "conversation/text_functions.h"
#include "core/chat_bot.h"
#include "core/text.h"

namespace vex {

namespace {

// White space and the punctuation that people put around a line.
bool IsTrimCharacter(char c) {
  return IsWhiteSpace(c) || (c != '\0' && std::strchr("`'\".,:;!?", c));
}

std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  while (begin < text.size() && IsTrimCharacter(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && IsTrimCharacter(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::string& ChatClient::RemoveOwnName(std::string& text) {
  const std::string me = LowerCopy(uniqueName.c_str());
  if (me.empty()) return text;
  const size_t at = text.find(me);
  if (at != std::string::npos) text.erase(at, me.size());
  return text;
}

int ChatBot::OnTalk(const std::string& speaker, std::string& text,
                    int whispered) {
  // A squelched user costs nothing, not even flood time.
  if (seenList.IsSquelched(speaker)) return 0;
  StripLineBreaks(text);
  if (!ChatClient::OnTalk(speaker, text, whispered)) return 0;
  if (!chatterFlag) return 0;
  // Only lines that would be answered book flood time.
  if (seenList.IsFlooding(speaker)) {
    Log("Ignoring %s for Flooding\n", speaker.c_str());
    seenList.SetSquelched(speaker);
    return 0;
  }
  lastSpeaker = CutTo(speaker, kMaxNameLength);
  // LowerCopy of the trimmed text, made in place: up to its first NUL and
  // at most kMaxTextLength characters, A-Z turned into a-z.
  std::string normalisedText = Trimmed(text);
  normalisedText.resize(::strnlen(normalisedText.c_str(), kMaxTextLength));
  for (char& c : normalisedText) c = FoldAscii(c);
  RemoveOwnName(normalisedText);
  if (RespondEmpty(speaker, normalisedText, whispered)) return 1;
  if (RespondAbuse(speaker, normalisedText, whispered)) return 1;
  if (RespondHug(speaker, normalisedText, whispered)) return 1;
  if (RespondGreeting(speaker, normalisedText, whispered)) return 1;
  RespondFallback(speaker, normalisedText, whispered);
  return 1;
}

int ChatBot::OnChannelTalk(const std::string& name, int32_t flags,
                           std::string& text) {
  // Talk adds nobody to the seen list, but keeps a listed user in it.
  seenList.Touch(name);
  return ChatClient::OnChannelTalk(name, flags, text);
}

int ChatBot::OnEmote(const std::string& name, int32_t flags,
                     std::string& text) {
  seenList.Add(name, flags, 50);
  return ChatClient::OnEmote(name, flags, text);
}

}  // namespace vex
