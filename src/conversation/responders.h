#ifndef VEX_CONVERSATION_RESPONDERS_H_
#define VEX_CONVERSATION_RESPONDERS_H_

namespace vex {

class Platform;

// 1 when a normalised line is abusive.
int IsAbusive(const char* text);
// 1 when a normalised line reads as a question; `name` is the bot's own.
int IsQuestion(const char* text, const char* name);
// "morning", "afternoon" or "evening" by the local hour now.
const char* TimeOfDayWord(Platform& platform);

}  // namespace vex

#endif  // VEX_CONVERSATION_RESPONDERS_H_
