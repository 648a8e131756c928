#include "core/output_queue.h"

#include <new>
#include <utility>

namespace vex {

int OutputQueue::Append(std::string bytes, size_t loggable) {
  try {
    QueuedLine line;
    line.length = static_cast<uint32_t>(bytes.size() + 1);
    line.bytes = std::move(bytes);
    line.loggable = loggable;
    lines_.push_back(std::move(line));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int OutputQueue::Pop(QueuedLine* line) {
  if (lines_.empty()) {
    *line = QueuedLine();
    return 0;
  }
  *line = std::move(lines_.front());
  lines_.pop_front();
  return 1;
}

uint32_t OutputQueue::HeadLength() const {
  return lines_.empty() ? 0 : lines_.front().length;
}

void OutputQueue::Clear() { lines_.clear(); }

}  // namespace vex
