#ifndef VEX_CORE_OUTPUT_QUEUE_H_
#define VEX_CORE_OUTPUT_QUEUE_H_

#include <cstdint>
#include <deque>
#include <string>

namespace vex {

// One line waiting for the pacing clock.
struct QueuedLine {
  std::string bytes;    // the line as formatted, without its NUL
  uint32_t length = 0;  // stored length: text length plus one
  // How much of the line its log entry may show; the login line hides its
  // password this way.
  size_t loggable = std::string::npos;
};

// Lines waiting to be sent, oldest first.
class OutputQueue {
 public:
  // 1 when stored; 0 when out of memory and nothing was stored.
  int Append(std::string bytes, size_t loggable = std::string::npos);
  // 1 and the head line moved out; 0 and an empty line when the queue is
  // empty.
  int Pop(QueuedLine* line);
  uint32_t HeadLength() const;
  int Count() const { return static_cast<int>(lines_.size()); }
  void Clear();

  // The waiting lines, oldest first.
  const std::deque<QueuedLine>& Lines() const { return lines_; }

 private:
  std::deque<QueuedLine> lines_;
};

}  // namespace vex

#endif  // VEX_CORE_OUTPUT_QUEUE_H_
