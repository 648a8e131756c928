/*
 * Feed handles the bytes one line end at a time, while pending_ and discarding_ carry an
 * unfinished or over-long line from one call to the next.
 */
#include "line_framer.h"

namespace sandbox {

std::vector<std::string> LineFramer::Feed(std::string_view bytes,
                                          int* too_long) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find_first_of("\r\n");
    const bool complete = end != std::string_view::npos;
    const std::string_view piece = bytes.substr(0, end);
    bytes = complete ? bytes.substr(end + 1) : std::string_view();

    if (discarding_) {
      if (complete) discarding_ = false;
      continue;
    }
    // Tested before the append, so pending_ never exceeds the cap; exactly max_line_ bytes still
    // pass.
    if (pending_.size() + piece.size() > max_line_) {
      ++*too_long;
      pending_.clear();
      discarding_ = !complete;
      continue;
    }
    pending_.append(piece);
    if (!complete) break;
    if (!pending_.empty()) lines.push_back(std::move(pending_));
    // Also gives the moved-from string a defined, empty state.
    pending_.clear();
  }
  return lines;
}

}  // namespace sandbox
