/*
 * Passes the chat client's logging on to log_, which does the writing; the variadic methods gather
 * their arguments and hand back its result. StartUp and OnHangUp take a 0 from OpenLog or
 * ReopenLog as failure.
 */
#include <cstdarg>
#include <string>

#include "bot/chat_client.h"
#include "core/format.h"

namespace vex {

int ChatClient::OpenLog(const char* path) { return log_.Open(path); }

int ChatClient::ReopenLog() { return log_.Reopen(); }

void ChatClient::CloseLog() { log_.Close(); }

int ChatClient::Log(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = log_.LogV(format, arguments);
  va_end(arguments);
  return written;
}

int ChatClient::Problem(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The text is formatted in full first and then passed as a plain "%s" argument, so percent signs
  // inside it are not read as conversions a second time.
  const std::string message = FormatV(format, arguments);
  va_end(arguments);
  return log_.Problem("%s", message.c_str());
}

int ChatClient::LogLimited(LogKind kind, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = log_.LogLimitedV(kind, format, arguments);
  va_end(arguments);
  return written;
}

int ChatClient::LogLimitedV(LogKind kind, const char* format,
                            va_list arguments) {
  return log_.LogLimitedV(kind, format, arguments);
}

void ChatClient::WriteLogCounts() {
  log_.WriteLeftOutCounts();
  if (droppedLines_ > 0 || droppedBans_ > 0 || output_.HasDropped()) {
    ReportDroppedLines();
  }
}

}  // namespace vex
