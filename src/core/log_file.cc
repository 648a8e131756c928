/*
 * Writes log lines to one append stream and repeats those an owner must act on to a second,
 * optional stream. Log and the problem methods end in LogV, which cleans, stamps and flushes the
 * line. Limited lines first pass limiter_, whose state all kinds share; its counts reach the log
 * at the next limited line or through WriteLeftOutCounts.
 */
#include "core/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/private_file.h"
#include "core/text.h"
#include "platform/platform.h"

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
    // close may change errno, and Reopen reports the reason from it. A failed fdopen leaves the
    // descriptor open, so it is closed here.
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

}  // namespace

int LogFile::Open(const char* path) {
  if (file_) {
    Log("Attempt to re-open log file.");
    return 0;
  }
  // Kept even when the open below fails, so that Reopen can try the same path later.
  path_ = path;
  file_.reset(OpenForAppending(path));
  return file_ ? 1 : 0;
}

int LogFile::Reopen() {
  if (path_.empty()) return 0;
  // Opened while the old stream is still in place, so a failure can be logged there; the reset
  // below closes the old one.
  std::FILE* fresh = OpenForAppending(path_.c_str());
  if (fresh == nullptr) {
    const int error = errno;
    Problem("Cannot reopen %s: %s; the log goes on where it was.",
            path_.c_str(), std::strerror(error));
    return 0;
  }
  file_.reset(fresh);
  return 1;
}

int LogFile::Log(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = LogV(format, arguments);
  va_end(arguments);
  return written;
}

int LogFile::LogV(const char* format, va_list arguments) {
  if (!file_) return 0;
  std::string message = FormatV(format, arguments);
  std::string when = platform_.CTimeText();
  StripLineBreaks(when);
  StripLineBreaks(message);
  // Server lines, names and talk end up here: a control byte read back in
  // a terminal could drive it.
  if (message.size() > kMaxLogMessage ||
      std::any_of(message.begin(), message.end(), IsControlByte)) {
    message = EscapeControlBytes(message, kMaxLogMessage);
  }
  std::fprintf(file_.get(), "%s %s\r\n", when.c_str(), message.c_str());
  // Each line must be on disk as soon as we return: the process may be
  // killed at any moment.
  std::fflush(file_.get());
  return 1;
}

int LogFile::Problem(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatV(format, arguments);
  va_end(arguments);
  // Passed through "%s" because the finished text may hold percent signs, which must not be read
  // as conversions.
  const int written = Log("%s", message.c_str());
  TellProblemStream(std::move(message));
  return written;
}

int LogFile::ProblemLimited(LogKind kind, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatV(format, arguments);
  va_end(arguments);
  // The result tells whether the limiter admitted the line, not whether a log is open, so an
  // admitted problem reaches the stream without a log too.
  if (!LogLimited(kind, "%s", message.c_str())) return 0;
  TellProblemStream(std::move(message));
  return 1;
}

void LogFile::ProblemOver(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatV(format, arguments);
  va_end(arguments);
  TellProblemStream(std::move(message));
}

void LogFile::TellProblemStream(std::string message) {
  if (problems_ == nullptr) return;
  StripLineBreaks(message);
  std::fprintf(problems_, "%s\n",
               EscapeControlBytes(message, kMaxLogMessage).c_str());
  std::fflush(problems_);
}

int LogFile::LogLimited(LogKind kind, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = LogLimitedV(kind, format, arguments);
  va_end(arguments);
  return written;
}

int LogFile::LogLimitedV(LogKind kind, const char* format, va_list arguments) {
  std::vector<std::string> counts;
  const bool admitted =
      limiter_.Admit(kind, platform_.MonotonicSeconds(), &counts);
  // Written even when the new line is refused, since the limiter has already forgotten these
  // counts. If 3 lines of a kind were refused, the first at second 100, a call at second 160 or
  // later writes "3 more ...".
  for (const std::string& count : counts) Log("%s", count.c_str());
  if (!admitted) return 0;
  const std::string message = FormatV(format, arguments);
  Log("%s", message.c_str());
  return 1;
}

void LogFile::WriteLeftOutCounts() {
  // Counts whose minute is still running stay with the limiter for a later call.
  if (!limiter_.HasLeftOut()) return;
  std::vector<std::string> counts;
  limiter_.TakeCounts(platform_.MonotonicSeconds(), &counts);
  for (const std::string& count : counts) Log("%s", count.c_str());
}

}  // namespace vex
