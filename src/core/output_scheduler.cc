#include "core/output_scheduler.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <new>
#include <utility>

#include "core/text.h"

namespace vex {

namespace {

// Output may be booked at most this far ahead of now.
constexpr int64_t kMaxBookedAhead = 4;

size_t HashOf(std::string_view bytes) {
  return std::hash<std::string_view>()(bytes);
}

}  // namespace

int OutputScheduler::MayTransmit(int length, int64_t now) {
  if (pacingClock_ < now) pacingClock_ = now;
  const int64_t candidate = pacingClock_ + length / 100 + 2;
  if (candidate - now > kMaxBookedAhead) return 0;
  pacingClock_ = candidate;
  return 1;
}

bool OutputScheduler::MayLeave(int weight, int length, int64_t now) {
  // The quota is asked first: a line it holds back books no pacing time.
  if (quota_.enabled() && !ledger_.Allows(quota_, weight, now)) return false;
  if (!MayTransmit(length, now)) return false;
  ledger_.Book(weight, now);
  return true;
}

size_t OutputScheduler::LongestText(std::string_view line) const {
  if (quota_.enabled()) return quota_.LongestText(line);
  return kMaxTextLength - 2;
}

OutputScheduler::Offered OutputScheduler::Offer(std::string& line,
                                                LinePurpose purpose,
                                                size_t loggable, bool counted,
                                                int64_t now) {
  int weight = 0;
  if (counted && quota_.enabled()) {
    if (!FitLineToQuota(quota_, line)) return {Outcome::kNeverFits, 0};
    weight = quota_.Weight(line);
  }
  const LineClass lineClass = purpose.lineClass;
  const bool moderation = lineClass == LineClass::kModeration;
  auto drop = [&] {
    ++(moderation ? droppedModeration_ : dropped_);
    return Offered{Outcome::kDropped, 0};
  };
  if (purpose.answer != 0 && purpose.answer == droppedAnswer_) return drop();
  // With nothing waiting the line may leave at once; otherwise it waits,
  // even when pacing would let it go, and books nothing now.
  if (waiting_ == 0 && MayLeave(weight, static_cast<int>(line.size()), now)) {
    return {Outcome::kSendNow, ++lineIds_};
  }
  if (purpose.once) {
    if (WaitingLine* copy = WaitingCopy(lineClass, line)) {
      return {Outcome::kQueued, copy->id};
    }
  }
  if (moderation ? Lines(lineClass).size() >= kMaxModerationLines
                 : !MakeRoom(lineClass, line.size())) {
    if (purpose.answer != 0) DropAnswer(purpose.answer);
    return drop();
  }
  WaitingLine waiting;
  try {
    waiting.bytes = line;
    waiting.loggable = loggable;
    waiting.weight = weight;
    waiting.id = ++lineIds_;
    waiting.purpose = purpose;
    if (purpose.once) ++onceHashes_[HashOf(waiting.bytes)];
    Lines(lineClass).push_back(std::move(waiting));
  } catch (const std::bad_alloc&) {
    return drop();
  }
  ++waiting_;
  if (!moderation) {
    ++sharedLines_;
    sharedBytes_ += line.size();
  }
  return {Outcome::kQueued, lineIds_};
}

bool OutputScheduler::MakeRoom(LineClass lineClass, size_t bytes) {
  while (sharedLines_ + 1 > kMaxLines || sharedBytes_ + bytes > kMaxBytes) {
    // Small talk goes first, then answers to users who have not validated,
    // each only for a line of a class above it; the oldest line first, with
    // the rest of its answer.
    std::deque<WaitingLine>* victims = nullptr;
    for (LineClass lower : {LineClass::kTalk, LineClass::kUnvalidated}) {
      if (lower > lineClass && !Lines(lower).empty()) {
        victims = &Lines(lower);
        break;
      }
    }
    if (victims == nullptr) return false;
    const WaitingLine& oldest = victims->front();
    if (oldest.purpose.answer != 0) {
      DropAnswer(oldest.purpose.answer);
    } else {
      Forget(oldest);
      victims->pop_front();
      ++dropped_;
    }
  }
  return true;
}

void OutputScheduler::DropAnswer(uint64_t answer) {
  droppedAnswer_ = answer;
  for (size_t c = 0; c < kLineClasses; ++c) {
    std::deque<WaitingLine>& lines = classes_[c];
    const auto first = std::remove_if(
        lines.begin(), lines.end(), [&](const WaitingLine& line) {
          if (line.purpose.answer != answer) return false;
          Forget(line);
          ++(static_cast<LineClass>(c) == LineClass::kModeration
                 ? droppedModeration_
                 : dropped_);
          return true;
        });
    lines.erase(first, lines.end());
  }
}

void OutputScheduler::Forget(const WaitingLine& line) {
  --waiting_;
  if (Shared(line.purpose.lineClass)) {
    --sharedLines_;
    sharedBytes_ -= line.bytes.size();
  }
  if (line.purpose.once) {
    const auto hash = onceHashes_.find(HashOf(line.bytes));
    if (hash != onceHashes_.end() && --hash->second == 0) {
      onceHashes_.erase(hash);
    }
  }
}

WaitingLine* OutputScheduler::WaitingCopy(LineClass lineClass,
                                          std::string_view bytes) {
  if (!onceHashes_.contains(HashOf(bytes))) return nullptr;
  std::deque<WaitingLine>& lines = Lines(lineClass);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (!line->purpose.once || line->bytes != bytes) continue;
    if (line != lines.rbegin()) {
      WaitingLine moved = std::move(*line);
      lines.erase(std::next(line).base());
      lines.push_back(std::move(moved));
    }
    return &lines.back();
  }
  return nullptr;
}

std::deque<WaitingLine>* OutputScheduler::NextLines() {
  // Between two lines of one answer one line of the bot's own order-keeping
  // may go, so that a listing never holds up a ban; a new answer goes
  // before them all the same.
  const std::deque<WaitingLine>& commands = Lines(LineClass::kCommand);
  if (Lines(LineClass::kConnection).empty() && !commands.empty() &&
      !Lines(LineClass::kModeration).empty() && !moderationBetween_ &&
      commands.front().purpose.answer != 0 &&
      commands.front().purpose.answer == lastAnswerLeft_) {
    return &Lines(LineClass::kModeration);
  }
  for (std::deque<WaitingLine>& lines : classes_) {
    if (!lines.empty()) return &lines;
  }
  return nullptr;
}

bool OutputScheduler::Next(int64_t now, WaitingLine* line) {
  std::deque<WaitingLine>* lines = NextLines();
  if (lines == nullptr) return false;
  WaitingLine& first = lines->front();
  // A waiting line is charged one byte more, for the NUL it once kept.
  if (!MayLeave(first.weight, static_cast<int>(first.bytes.size() + 1), now)) {
    return false;
  }
  const LineClass lineClass = first.purpose.lineClass;
  moderationBetween_ = lineClass == LineClass::kModeration &&
                       !Lines(LineClass::kCommand).empty();
  if (lineClass == LineClass::kCommand) lastAnswerLeft_ = first.purpose.answer;
  Forget(first);
  *line = std::move(first);
  lines->pop_front();
  return true;
}

std::vector<const WaitingLine*> OutputScheduler::InOrder() const {
  std::vector<const WaitingLine*> order;
  order.reserve(waiting_);
  for (const std::deque<WaitingLine>& lines : classes_) {
    for (const WaitingLine& line : lines) order.push_back(&line);
  }
  return order;
}

bool OutputScheduler::BackedUp() {
  // Once backed up, talk waits until the queue has drained completely.
  backedUp_ = backedUp_ ? waiting_ > 0 : waiting_ > kBacklogLimit;
  return backedUp_;
}

void OutputScheduler::StartConnection() {
  for (std::deque<WaitingLine>& lines : classes_) lines.clear();
  onceHashes_.clear();
  waiting_ = 0;
  sharedLines_ = 0;
  sharedBytes_ = 0;
  ledger_.Clear();
}

long long OutputScheduler::TakeDropped() { return std::exchange(dropped_, 0); }

long long OutputScheduler::TakeDroppedModeration() {
  return std::exchange(droppedModeration_, 0);
}

}  // namespace vex
