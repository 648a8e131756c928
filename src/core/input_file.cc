/*
 * Reads a regular file of limited size, in pieces or in whole lines, and remembers how that went.
 * After a successful Open, ReadPiece does the reading and ReadLines builds on it. Failures go
 * through Fail, which drops the file, so later reads return false. The outcome tells whether a
 * false meant the end or a failure.
 */
#include "core/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/format.h"
#include "core/line_pieces.h"

namespace vex {

namespace {

constexpr size_t kMebibyte = size_t{1} << 20;

// 1048576 gives "1 MiB", 1500000 gives "1500000 bytes".
std::string SizeText(size_t bytes) {
  if (bytes % kMebibyte == 0) return Format("%zu MiB", bytes / kMebibyte);
  return Format("%zu bytes", bytes);
}

}  // namespace

void InputFile::Fail(Outcome outcome, int error) {
  // errno arrives by value in `error`, so dropping the file cannot change it first.
  file_.reset();
  outcome_ = outcome;
  error_ = error;
}

bool InputFile::Open(const std::string& path, size_t limit) {
  Fail(Outcome::kRead);
  limit_ = limit;
  consumed_ = 0;
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Fail(Outcome::kCannotOpen, errno);
    return false;
  }
  // The descriptor's own file: a link to /dev/zero is caught, and nothing
  // can change between the look and the read.
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || flags < 0) {
    Fail(Outcome::kCannotRead, errno);
  } else if (S_ISDIR(info.st_mode)) {
    Fail(Outcome::kCannotRead, EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    Fail(Outcome::kNotRegular);
  } else if (static_cast<uintmax_t>(info.st_size) > limit) {
    Fail(Outcome::kTooLarge);
  } else if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    Fail(Outcome::kCannotRead, errno);
  } else {
    // On success the stream owns the descriptor; every other branch reaches the close below.
    file_.reset(::fdopen(fd, "rb"));
    if (file_) return true;
    Fail(Outcome::kCannotOpen, errno);
  }
  ::close(fd);
  return false;
}

void InputFile::ReadLines(
    size_t longest, const std::string& path, const NoteSink& note,
    const std::function<bool(int number, std::string_view line)>& take) {
  std::string piece;
  bool cut = false;
  bool skippingRest = false;  // of a line too long to be taken
  int number = 0;
  while (ReadPiece(longest, &piece, &cut)) {
    // For pieces with `cut` true, true, false, the first is counted and noted, the second is
    // skipped and the third ends the skipping, so the whole line takes one number.
    if (skippingRest) {
      skippingRest = cut;
      continue;
    }
    ++number;
    if (cut) {
      if (note) {
        note(Format("Skipped %s line %d: longer than %zu characters.",
                    path.c_str(), number, longest));
      }
      skippingRest = true;
      continue;
    }
    if (!take(number, PieceText(piece, number))) return;
  }
}

bool InputFile::ReadPiece(size_t longest, std::string* piece, bool* cut) {
  if (!file_) return false;
  // One byte past the limit is enough to know that the file grew past it.
  const size_t room = limit_ - consumed_ + 1;
  // A file past the limit has been dropped, so `room` is at least 1. With a limit of 100 and 98
  // consumed it is 3, and a piece that long makes 101 and fails below.
  if (!ReadLinePiece(file_.get(), std::min(longest, room), piece, cut)) {
    // The end of the file and a read error both come back false; only the error changes the
    // outcome.
    if (std::ferror(file_.get())) Fail(Outcome::kCannotRead, errno);
    return false;
  }
  consumed_ += piece->size();
  if (consumed_ > limit_) {
    Fail(Outcome::kTooLarge);
    return false;
  }
  return true;
}

std::string InputFile::Problem() const {
  switch (outcome_) {
    case Outcome::kRead:
      return "";
    case Outcome::kCannotOpen:
      return Format("cannot open: %s", std::strerror(error_));
    case Outcome::kCannotRead:
      return Format("cannot read: %s", std::strerror(error_));
    case Outcome::kNotRegular:
      return "not a regular file; not read";
    case Outcome::kTooLarge:
      // Names the limit, not the file's own size.
      return Format("larger than %s; not read", SizeText(limit_).c_str());
  }
  return "";
}

}  // namespace vex
