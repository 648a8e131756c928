#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bot/chat_client.h"
#include "core/format.h"
#include "core/private_file.h"
#include "core/text.h"

namespace vex {

namespace {

// The longest message one log line carries.
constexpr size_t kMaxLogMessage = 1023;

// The log quotes everything said to the bot: one it creates is for its
// owner's eyes only.
std::FILE* OpenForAppending(const char* path) {
  const int fd = OpenPrivateFile(path, O_WRONLY | O_APPEND);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "ab");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

}  // namespace

int ChatClient::OpenLog(const char* path) {
  if (logFile) {
    Log("Attempt to re-open log file.");
    return 0;
  }
  logPath = path;
  logFile.reset(OpenForAppending(path));
  return logFile ? 1 : 0;
}

int ChatClient::ReopenLog() {
  if (logPath.empty()) return 0;
  std::FILE* fresh = OpenForAppending(logPath.c_str());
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
  if (droppedLines_ > 0 || droppedBans_ > 0 || output.HasDropped()) {
    ReportDroppedLines();
  }
}

void ChatClient::CloseLog() { logFile.reset(); }

}  // namespace vex
