/*
 * Splits a byte stream into lines in place: start_ marks the first byte not yet handed out and
 * pending_ counts the bytes from there. After each receive the caller reports the count, takes
 * lines until null, then calls DropOverlong.
 */
#include "core/line_framer.h"

#include <cstring>

namespace vex {

char* LineFramer::Space() {
  if (Room() == 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, pending_);
    start_ = 0;
  }
  return buffer_.data() + start_ + pending_;
}

void LineFramer::Received(size_t count) {
  pending_ += count;
  if (!discarding_) return;
  const void* end = std::memchr(buffer_.data() + start_, '\n', pending_);
  if (end == nullptr) {
    start_ = 0;
    pending_ = 0;
    return;
  }
  // The LF goes too: with "xyz\nAB" pending, 4 bytes are dropped and "AB" starts the next line.
  const size_t dropped = static_cast<size_t>(static_cast<const char*>(end) -
                                             (buffer_.data() + start_)) +
                         1;
  start_ += dropped;
  pending_ -= dropped;
  discarding_ = false;
}

char* LineFramer::NextLine() {
  if (pending_ == 0) return nullptr;
  char* line = buffer_.data() + start_;
  char* end = static_cast<char*>(std::memchr(line, '\n', pending_));
  if (end == nullptr) return nullptr;
  const size_t length = static_cast<size_t>(end - line) + 1;
  *end = '\0';
  start_ += length;
  pending_ -= length;
  if (pending_ == 0) start_ = 0;
  return line;
}

bool LineFramer::DropOverlong() {
  // An unfinished line with start_ above 0 is not overlong yet: Space() can still move it forward.
  if (pending_ != kBufferSize) return false;
  // No line of the server's is this long; skip to the next line end.
  discarding_ = true;
  pending_ = 0;
  start_ = 0;
  return true;
}

}  // namespace vex
