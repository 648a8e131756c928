#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/chat_client.h"
#include "core/format.h"
#include "core/text.h"

namespace vex {

namespace {

// The longest message one log line carries.
constexpr size_t kMaxLogMessage = 1023;

}  // namespace

int ChatClient::OpenLog(const char* path) {
  if (logFile) {
    Log("Attempt to re-open log file.");
    return 0;
  }
  logFile.reset(std::fopen(path, "ab"));
  return logFile ? 1 : 0;
}

int ChatClient::Log(const char* format, ...) {
  if (!logFile) return 0;
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatV(format, arguments);
  va_end(arguments);
  if (message.size() > kMaxLogMessage) message.resize(kMaxLogMessage);
  std::string when = platform.CTimeText();
  StripLineBreaks(when);
  StripLineBreaks(message);
  std::fprintf(logFile.get(), "%s %s\r\n", when.c_str(), message.c_str());
  // Each line must be on disk as soon as we return: the process may be
  // killed at any moment.
  std::fflush(logFile.get());
  return 1;
}

void ChatClient::CloseLog() { logFile.reset(); }

}  // namespace vex
