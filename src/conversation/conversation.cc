/*
 * Gives ConversationHost its variadic calls, each of which packs its arguments into a va_list for
 * the virtual V method that the bot implements. The result is kept in a local so that va_end runs
 * before the return.
 */
#include "conversation/conversation.h"

namespace vex {

int ConversationHost::Reply(int whispered, const std::string& speaker,
                            const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = ReplyV(whispered, speaker, format, arguments);
  va_end(arguments);
  return result;
}

int ConversationHost::Send(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = SendV(format, arguments);
  va_end(arguments);
  return result;
}

int ConversationHost::LogLimited(LogKind kind, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = LogLimitedV(kind, format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace vex
