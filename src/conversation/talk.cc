#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversation/addressed_to_me.h"
#include "conversation/conversation.h"
#include "conversation/responders.h"
#include "conversation/text_functions.h"
#include "core/text.h"
#include "users/seen_list.h"

namespace vex {

namespace {

// White space and the punctuation that people put around a line.
constexpr std::array<bool, 256> kTrimCharacters = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view(" \t\n\v\f\r`'\".,:;!?")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

bool IsTrimCharacter(char c) {
  return kTrimCharacters[static_cast<unsigned char>(c)];
}

void FoldAsciiInPlace(std::string& text) {
  for (char& c : text) c = FoldAscii(c);
}

}  // namespace

std::string& Addressing::RemoveOwnName(std::string& text) {
  const std::string& me = OwnNameFolded().folded();
  if (me.empty()) return text;
  // The first occurrence as FindText finds it, up to the text's first NUL.
  const char* const found = std::strstr(text.c_str(), me.c_str());
  if (found != nullptr) {
    text.erase(static_cast<size_t>(found - text.c_str()), me.size());
  }
  return text;
}

bool Conversation::BooksFloodTime(const std::string& speaker) {
  if (seen_.IsFlooding(speaker)) {
    host_.LogLimited(LogKind::kFlooding, "Ignoring %s for Flooding\n",
                     speaker.c_str());
    seen_.SetSquelched(speaker);
    return false;
  }
  return true;
}

bool Conversation::MayAnswerAsTalk(const std::string& speaker) {
  if (seen_.IsSquelched(speaker)) return false;
  if (host_.OutputBackedUp()) return false;
  return BooksFloodTime(speaker);
}

int Conversation::OnTalk(const std::string& speaker, std::string& text,
                         int whispered) {
  // A squelched user costs nothing, not even flood time.
  if (seen_.IsSquelched(speaker)) return 0;
  StripLineBreaks(text);
  if (host_.OutputBackedUp()) return 0;
  if (!chatterFlag_) return 0;
  // Only lines that would be answered book flood time.
  if (!BooksFloodTime(speaker)) return 0;
  addressing_.SetLastSpeaker(speaker);
  // LowerCopy of the trimmed text: up to its first NUL and at most
  // kMaxTextLength characters, A-Z turned into a-z.
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsTrimCharacter(text[begin])) ++begin;
  while (end > begin && IsTrimCharacter(text[end - 1])) --end;
  const char* const trimmed = text.data() + begin;
  std::string& normalisedText = talkText_;
  normalisedText.assign(
      trimmed, ::strnlen(trimmed, std::min(end - begin, kMaxTextLength)));
  FoldAsciiInPlace(normalisedText);
  addressing_.RemoveOwnName(normalisedText);
  if (RespondEmpty(speaker, normalisedText, whispered)) return 1;
  const ResponderLine scanned(normalisedText.c_str(),
                              ScannedText::Case::kFolded);
  if (RespondAbuse(speaker, scanned, whispered)) return 1;
  if (RespondHug(speaker, scanned, whispered)) return 1;
  if (RespondGreeting(speaker, scanned, whispered)) return 1;
  RespondFallback(speaker, scanned, whispered);
  return 1;
}

}  // namespace vex
