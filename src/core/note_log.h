#ifndef VEX_CORE_NOTE_LOG_H_
#define VEX_CORE_NOTE_LOG_H_

#include <cstddef>
#include <string>

namespace vex {

class LogFile;

// Logs the notes about the lines of one input file: the first kMostLogged
// as they come, then one line with the count of the rest, so that a file
// full of mistakes costs a hundred lines of the log at every start, not one
// per line. vex --check lists them all.
class NoteLog {
 public:
  static constexpr size_t kMostLogged = 100;

  explicit NoteLog(LogFile& log) : log_(log) {}

  // Starts over for the file `path`.
  void Begin(std::string path);
  // Logs the note, or counts it once kMostLogged notes were logged.
  void Add(const std::string& note);
  // Logs how many notes were left out, when any were.
  void End();

 private:
  LogFile& log_;
  std::string path_;
  size_t count_ = 0;
};

}  // namespace vex

#endif  // VEX_CORE_NOTE_LOG_H_
