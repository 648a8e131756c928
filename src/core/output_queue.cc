/*
 * Keeps the waiting lines in a deque with two running figures beside it: their total bytes and a
 * count per hash. Append adds to all three and Pop takes from all three, while MoveToBack only
 * reorders and leaves the figures alone. Hashes are taken afresh from the stored bytes, so those
 * must not change while a line waits.
 */
#include "core/output_queue.h"

#include <functional>
#include <iterator>
#include <new>
#include <utility>

namespace vex {

namespace {

size_t HashOf(std::string_view bytes) {
  return std::hash<std::string_view>()(bytes);
}

}  // namespace

int OutputQueue::Append(std::string bytes, size_t loggable, int weight,
                        uint64_t id) {
  if (lines_.size() >= kMaxLines || bytes_ + bytes.size() > kMaxBytes) {
    return 0;
  }
  try {
    QueuedLine line;
    line.length = static_cast<uint32_t>(bytes.size() + 1);
    line.bytes = std::move(bytes);
    line.loggable = loggable;
    line.weight = weight;
    line.id = id;
    ++hashes_[HashOf(line.bytes)];
    bytes_ += line.bytes.size();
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
  bytes_ -= line->bytes.size();
  const auto hash = hashes_.find(HashOf(line->bytes));
  if (hash != hashes_.end() && --hash->second == 0) hashes_.erase(hash);
  return 1;
}

uint32_t OutputQueue::HeadLength() const {
  return lines_.empty() ? 0 : lines_.front().length;
}

int OutputQueue::HeadWeight() const {
  return lines_.empty() ? 0 : lines_.front().weight;
}

void OutputQueue::Clear() {
  lines_.clear();
  hashes_.clear();
  bytes_ = 0;
}

const QueuedLine* OutputQueue::MoveToBack(std::string_view bytes) {
  // A missing hash proves that no copy waits. One that is there may belong to a different line, so
  // the bytes are still compared.
  if (hashes_.find(HashOf(bytes)) == hashes_.end()) return nullptr;
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
    if (line->bytes != bytes) continue;
    if (line != lines_.rbegin()) {
      QueuedLine moved = std::move(*line);
      // A reverse iterator's base() is the element after its own, so the next one's base() is this
      // line.
      lines_.erase(std::next(line).base());
      lines_.push_back(std::move(moved));
    }
    return &lines_.back();
  }
  return nullptr;
}

}  // namespace vex
