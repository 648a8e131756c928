#include "moderation/command_context.h"

namespace vex {

int CommandContext::Send(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = SendV(format, arguments);
  va_end(arguments);
  return result;
}

int CommandContext::Log(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = LogV(format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace vex
