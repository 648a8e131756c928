#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

int ChatClient::LogLimited(LogKind kind, const char* format, ...) {
  std::vector<std::string> counts;
  const bool admitted =
      logLimiter_.Admit(kind, platform.MonotonicSeconds(), &counts);
  for (const std::string& count : counts) Log("%s", count.c_str());
  if (!admitted) return 0;
  va_list arguments;
  va_start(arguments, format);
  const std::string message = FormatV(format, arguments);
  va_end(arguments);
  Log("%s", message.c_str());
  return 1;
}

void ChatClient::WriteLogCounts() {
  if (logLimiter_.HasLeftOut()) {
    std::vector<std::string> counts;
    logLimiter_.TakeCounts(platform.MonotonicSeconds(), &counts);
    for (const std::string& count : counts) Log("%s", count.c_str());
  }
  if (droppedLines_ > 0) ReportDroppedLines();
}

void ChatClient::CloseLog() { logFile.reset(); }

}  // namespace vex
