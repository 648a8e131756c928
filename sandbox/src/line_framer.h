#ifndef VEX_SANDBOX_LINE_FRAMER_H_
#define VEX_SANDBOX_LINE_FRAMER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {

// Cuts a client's byte stream into lines. A line ends at CR or at LF, so
// CR, LF and CR LF endings all work; empty lines (the gap inside CR LF
// among them) are never returned. Bytes are kept as they came, NUL and all;
// making them harmless is the gateway's business.
//
// Memory stays bounded whatever the client sends: a line longer than the cap
// is dropped whole, up to its line end, and counted.
class LineFramer {
 public:
  static constexpr size_t kDefaultMaxLine = 2048;

  explicit LineFramer(size_t max_line = kDefaultMaxLine)
      : max_line_(max_line) {}

  // Adds received bytes; returns the lines they complete, in order. Each
  // line dropped for its length adds one to *too_long.
  std::vector<std::string> Feed(std::string_view bytes, int* too_long);

  // Bytes of an unfinished line held back.
  size_t pending() const { return pending_.size(); }

 private:
  size_t max_line_;
  std::string pending_;
  bool discarding_ = false;  // inside an over-long line, waiting for its end
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_LINE_FRAMER_H_
