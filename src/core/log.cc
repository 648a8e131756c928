#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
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
  logPath = path;
  logFile.reset(std::fopen(path, "ab"));
  return logFile ? 1 : 0;
}

int ChatClient::ReopenLog() {
  if (logPath.empty()) return 0;
  std::FILE* fresh = std::fopen(logPath.c_str(), "ab");
  if (fresh == nullptr) {
    const int error = errno;
    Log("Cannot reopen %s: %s; the log goes on where it was.", logPath.c_str(),
        std::strerror(error));
    return 0;
  }
  logFile.reset(fresh);
  return 1;
}

int ChatClient::Log(const char* format, ...) {
  if (!logFile) return 0;
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatV(format, arguments);
  va_end(arguments);
  std::string when = platform.CTimeText();
  StripLineBreaks(when);
  StripLineBreaks(message);
  // Server lines, names and talk end up here: a control byte read back in
  // a terminal could drive it.
  if (message.size() > kMaxLogMessage ||
      std::any_of(message.begin(), message.end(), IsControlByte)) {
    message = EscapeControlBytes(message, kMaxLogMessage);
  }
  std::fprintf(logFile.get(), "%s %s\r\n", when.c_str(), message.c_str());
  // Each line must be on disk as soon as we return: the process may be
  // killed at any moment.
  std::fflush(logFile.get());
  return 1;
}

void ChatClient::CloseLog() { logFile.reset(); }

}  // namespace vex
