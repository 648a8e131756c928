#ifndef VEX_CONVERSATION_RESPONDERS_H_
#define VEX_CONVERSATION_RESPONDERS_H_

#include "conversation/pattern_set.h"

namespace vex {

class Platform;

// A normalised line read once for the patterns and needles of every
// responder, so that the responders that OnTalk asks in turn read it only
// once.
class ResponderLine : public ScannedText {
 public:
  explicit ResponderLine(const char* text, Case letters = Case::kAny);
};

// 1 when a normalised line is abusive.
int IsAbusive(const char* text);
int IsAbusive(const ScannedText& text);
// 1 when a normalised line reads as a question; `name` is the bot's own.
int IsQuestion(const char* text, const char* name);
int IsQuestion(const ScannedText& text, const char* name);
// "morning", "afternoon" or "evening" by the local hour now.
const char* TimeOfDayWord(Platform& platform);

}  // namespace vex

#endif  // VEX_CONVERSATION_RESPONDERS_H_
