#ifndef VEX_CORE_LOG_FILE_H_
#define VEX_CORE_LOG_FILE_H_

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "core/log_limiter.h"

namespace vex {

class Platform;

// Vex.log: the stream and where it lives, the form of every line (the
// ctime text, a blank, the message without line breaks or control bytes,
// CR LF, flushed before Log returns), and which of the lines that others
// can make the bot write again and again get written (LogLimiter). Without
// an open stream nothing is written. `platform` gives the clocks and must
// outlive the log.
class LogFile {
 public:
  explicit LogFile(Platform& platform) : platform_(platform) {}

  // Opens `path` for appending, created for the owner alone; 1 when open.
  // A log already open stays, and says so.
  int Open(const char* path);
  // Opens the path afresh (after a rotation moved the file away); when
  // that fails the old stream stays, and the log says why. 1 when a fresh
  // log is open.
  int Reopen();
  void Close() { file_.reset(); }
  bool IsOpen() const { return file_ != nullptr; }
  // Writes to `stream` from now on, and closes it with the log: a log kept
  // in memory (open_memstream) for the fuzzing harnesses.
  void UseStream(std::FILE* stream) { file_.reset(stream); }

  // Appends one line and flushes; 0 when no log is open.
  int Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int LogV(const char* format, va_list arguments)
      __attribute__((format(printf, 2, 0)));
  // A line of a kind that others can make the bot write again and again: a
  // few of a kind a minute, then a count. 1 when written.
  int LogLimited(LogKind kind, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  int LogLimitedV(LogKind kind, const char* format, va_list arguments)
      __attribute__((format(printf, 3, 0)));
  // Where the lines that an owner must act on go as well as to the log:
  // standard error, which the journal keeps when systemd runs the bot.
  // Null (the default): nowhere but the log. The stream must outlive the
  // log.
  void TellProblemsOn(std::FILE* stream) { problems_ = stream; }
  // A line that an owner must act on: logged as Log logs it, and the same
  // words, a line of their own, on the problem stream, also when no log is
  // open.
  int Problem(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A Problem of a kind that others can make the bot meet again and again:
  // the problem stream hears of it only when the log writes it.
  int ProblemLimited(LogKind kind, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  // That a problem told on the problem stream is over: there only, as the
  // log has its own lines for what happens next.
  void ProblemOver(const char* format, ...)
      __attribute__((format(printf, 2, 3)));

  // Whether limited lines were left out whose counts are not yet written.
  bool HasLeftOut() const { return limiter_.HasLeftOut(); }
  // Writes the counts of limited lines left out in minutes that are over.
  void WriteLeftOutCounts();

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  Platform& platform_;
  std::unique_ptr<std::FILE, Closer> file_;
  // Where the log lives, kept for Reopen.
  std::string path_;
  // A line on the problem stream, if there is one.
  void TellProblemStream(std::string message);

  LogLimiter limiter_;
  std::FILE* problems_ = nullptr;
};

}  // namespace vex

#endif  // VEX_CORE_LOG_FILE_H_
