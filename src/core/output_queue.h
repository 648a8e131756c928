#ifndef VEX_CORE_OUTPUT_QUEUE_H_
#define VEX_CORE_OUTPUT_QUEUE_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vex {

// One line waiting for the pacing clock.
struct QueuedLine {
  std::string bytes;    // the line as formatted, without its NUL
  uint32_t length = 0;  // stored length: text length plus one
  // How much of the line its log entry may show; the login line hides its
  // password this way.
  size_t loggable = std::string::npos;
  // Units of the server's flood quota the line costs; 0 for the login.
  int weight = 0;
  // Tells the line apart from every other line of the process, so that
  // what the bot expects of a line can follow it through the queue.
  uint64_t id = 0;
};

// Lines waiting to be sent, oldest first. The queue is bounded: a burst of
// output can never make it hold more than kMaxLines lines or kMaxBytes
// bytes.
class OutputQueue {
 public:
  static constexpr size_t kMaxLines = 256;
  static constexpr size_t kMaxBytes = 32 * 1024;

  // 1 when stored; 0 when the queue is full (or memory is short) and
  // nothing was stored.
  int Append(std::string bytes, size_t loggable = std::string::npos,
             int weight = 0, uint64_t id = 0);
  // 1 and the head line moved out; 0 and an empty line when the queue is
  // empty.
  int Pop(QueuedLine* line);
  uint32_t HeadLength() const;
  int HeadWeight() const;
  int Count() const { return static_cast<int>(lines_.size()); }
  bool Empty() const { return lines_.empty(); }
  void Clear();
  // Moves the waiting line with exactly these bytes, if there is one, to
  // the back, as if it had been appended just now, and returns it; null
  // when no such line waits.
  const QueuedLine* MoveToBack(std::string_view bytes);

  // The waiting lines, oldest first.
  const std::deque<QueuedLine>& Lines() const { return lines_; }

 private:
  std::deque<QueuedLine> lines_;
  size_t bytes_ = 0;
  // How many waiting lines have each hash, so that looking for a waiting
  // copy of a line costs no walk of the queue unless a copy may be there.
  std::unordered_map<size_t, int> hashes_;
};

}  // namespace vex

#endif  // VEX_CORE_OUTPUT_QUEUE_H_
