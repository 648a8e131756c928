#include <algorithm>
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
  while (begin < end && IsTalkTrimCharacter(text[begin])) ++begin;
  while (end > begin && IsTalkTrimCharacter(text[end - 1])) --end;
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
  if (RespondOwner(speaker, normalisedText, whispered)) return 1;
  RespondFallback(speaker, scanned, whispered);
  return 1;
}

int Conversation::RespondOwner(const std::string& speaker,
                               std::string_view text, int whispered) {
  if (ownerResponses_.empty()) return 0;
  // Taking the own name out of "Robo, what is vex?" leaves ", what is vex":
  // the owner's patterns see the line as it was meant.
  const OwnerResponses::Response* response =
      ownerResponses_.Find(TrimmedTalk(text));
  if (response == nullptr) return 0;
  // The owner places the name with %n: in the channel the reply is said as
  // it stands, with no name put in front.
  std::string line = whispered ? "/w " + speaker + " " : std::string();
  line += OwnerResponses::ReplyFor(*response, speaker);
  // A reply the owner begins with '/' is his command ("/me waves"); one that
  // a speaker's name makes begin with '/' would be the speaker's: the
  // fallback answers him instead.
  if (!whispered && line[0] == '/' && response->reply[0] != '/') return 0;
  // One line: what the server would not take is cut here, never sent on.
  const size_t longest = host_.LongestText(line);
  if (line.size() > longest) line.resize(longest);
  host_.Send("%s\r\n", line.c_str());
  return 1;
}

}  // namespace vex
