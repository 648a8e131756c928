#ifndef VEX_CORE_LINE_FRAMER_H_
#define VEX_CORE_LINE_FRAMER_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace vex {

// Cuts the bytes of one connection into lines at LF. It owns the receive
// buffer: the caller receives into Space(), says how much came, and takes
// the whole lines out one by one. A line that does not fit the buffer is
// given up: its bytes are dropped up to its line end, which keeps the
// connection usable. Passive: it never reads the socket itself.
class LineFramer {
 public:
  static constexpr size_t kBufferSize = 2048;

  // Where the next bytes go; the unfinished line moves to the front first
  // when it has reached the end of the buffer. Never empty: DropOverlong
  // empties a full buffer.
  char* Space();
  size_t Room() const { return kBufferSize - start_ - pending_; }
  // `count` bytes were put at Space().
  void Received(size_t count);
  // The next whole line, its LF replaced by a NUL (a CR before it stays);
  // null when no whole line waits. Valid until the next Space().
  char* NextLine();
  // After the lines were taken: true, with the bytes dropped and the rest
  // of the line to be skipped, when the buffer is full without a line end.
  bool DropOverlong();
  // What came after the last line end (a prompt such as "Password: ").
  std::string_view Unfinished() const {
    return std::string_view(buffer_.data() + start_, pending_);
  }

 private:
  std::array<char, kBufferSize> buffer_;
  size_t start_ = 0;
  size_t pending_ = 0;
  // Set while the rest of a line too long for the buffer is thrown away.
  bool discarding_ = false;
};

}  // namespace vex

#endif  // VEX_CORE_LINE_FRAMER_H_
