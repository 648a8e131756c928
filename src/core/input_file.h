#ifndef VEX_CORE_INPUT_FILE_H_
#define VEX_CORE_INPUT_FILE_H_

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vex {

// Told about every line of an input file that is skipped or not taken as
// written, in the log's words ("Skipped Vex.cfg line 3: ...").
using NoteSink = std::function<void(const std::string& note)>;

// A file of lines that the bot reads (Vex.cfg, the user list), opened so
// that a wrong path can neither hang nor swamp it: a device, a FIFO or a
// file larger than the limit is refused before a byte is read, and a file
// that grows past the limit while it is read is given up.
class InputFile {
 public:
  enum class Outcome {
    kRead,        // open, or read to its end
    kCannotOpen,  // `error` says why
    kCannotRead,  // `error` says why (a directory, an I/O error)
    kNotRegular,  // a device, a FIFO, a socket
    kTooLarge,    // more than the limit, found before or while reading
  };

  // Opens `path` for reading at most `limit` bytes; false when it cannot
  // be read (outcome() says why).
  bool Open(const std::string& path, size_t limit);
  // The next piece of a line, as ReadLinePiece reads it; false at the end
  // of the file, on an error, and once the file has passed the limit.
  bool ReadPiece(size_t longest, std::string* piece, bool* cut);
  // Reads the rest of the file a line at a time, each of at most `longest`
  // bytes: `take` gets each line's number (from 1) and its text with its
  // line end, past an editor's signature on line 1, and returns false to
  // stop. A longer line is passed over whole, and told to `note` as
  // "Skipped <path> line <n>: longer than <longest> characters.".
  void ReadLines(
      size_t longest, const std::string& path, const NoteSink& note,
      const std::function<bool(int number, std::string_view line)>& take);

  Outcome outcome() const { return outcome_; }
  // The system's error for kCannotOpen and kCannotRead.
  int error() const { return error_; }
  // What keeps the file from being read, after the file's name and a
  // colon ("larger than 1 MiB; not read"); empty while it can be read.
  std::string Problem() const;

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  void Fail(Outcome outcome, int error = 0);

  std::unique_ptr<std::FILE, FileCloser> file_;
  size_t limit_ = 0;
  size_t consumed_ = 0;
  Outcome outcome_ = Outcome::kRead;
  int error_ = 0;
};

}  // namespace vex

#endif  // VEX_CORE_INPUT_FILE_H_
