/*
 * Gives five of the conversation's responders one common signature, so that a test can call them
 * through the same function pointer type. Each wrapper hands its arguments on and returns the
 * responder's int unchanged; four of them first turn the text into a ResponderLine.
 */
#ifndef VEX_TESTS_SUPPORT_RESPONDER_CALLS_H_
#define VEX_TESTS_SUPPORT_RESPONDER_CALLS_H_

#include <string>

#include "conversation/conversation.h"
#include "conversation/responders.h"

namespace vex::testing {

// A responder of the talk pipeline given a normalised line, read for the
// responders' patterns as the pipeline reads it, so that a table can name
// each of them.
using Responder = int (*)(Conversation& conversation,
                          const std::string& speaker, const std::string& text,
                          int whispered);

// RespondEmpty takes the string itself, so this wrapper only makes a member function fit
// Responder.
inline int AskEmpty(Conversation& conversation, const std::string& speaker,
                    const std::string& text, int whispered) {
  return conversation.RespondEmpty(speaker, text, whispered);
}
inline int AskAbuse(Conversation& conversation, const std::string& speaker,
                    const std::string& text, int whispered) {
  // c_str() carries no length, so a NUL inside the text would end the line there. The temporary
  // ResponderLine lives until the call has returned.
  return conversation.RespondAbuse(speaker, ResponderLine(text.c_str()),
                                   whispered);
}
inline int AskHug(Conversation& conversation, const std::string& speaker,
                  const std::string& text, int whispered) {
  return conversation.RespondHug(speaker, ResponderLine(text.c_str()),
                                 whispered);
}
inline int AskGreeting(Conversation& conversation, const std::string& speaker,
                       const std::string& text, int whispered) {
  return conversation.RespondGreeting(speaker, ResponderLine(text.c_str()),
                                      whispered);
}
inline int AskFallback(Conversation& conversation, const std::string& speaker,
                       const std::string& text, int whispered) {
  return conversation.RespondFallback(speaker, ResponderLine(text.c_str()),
                                      whispered);
}

}  // namespace vex::testing

#endif  // VEX_TESTS_SUPPORT_RESPONDER_CALLS_H_
