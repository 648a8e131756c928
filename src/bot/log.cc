#include <cstdarg>

#include "bot/chat_client.h"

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
