#ifndef VEX_CORE_OUTPUT_SCHEDULER_H_
#define VEX_CORE_OUTPUT_SCHEDULER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/server_quota.h"

namespace vex {

// What a line is for. Of the lines that wait, those of the first class
// leave first; within a class, the oldest.
enum class LineClass : uint8_t {
  // The login and the join that follows it: nothing may come before them.
  kConnection,
  // Validated users' commands: the server commands they send and the
  // answers to them (replies, listings, refusals relayed).
  kCommand,
  // The bot's own order-keeping: bans on sight and for abuse, the kicks
  // after bans that did not take, returns home, the rejoin when alone.
  kModeration,
  // Answers to users who have not validated.
  kUnvalidated,
  // Small talk, greetings, "Yo!".
  kTalk,
};
inline constexpr size_t kLineClasses =
    static_cast<size_t>(LineClass::kTalk) + 1;

struct LinePurpose {
  LineClass lineClass = LineClass::kTalk;
  // A line the bot makes on its own that says what it has to say once
  // ("Yo!", "/rejoin", its ban of a name): while the same bytes wait in its
  // class it is not queued again, but the waiting copy moves behind what
  // came since.
  bool once = false;
  // The lines of one answer share a number (0 for a line of its own): an
  // answer that cannot wait whole does not wait at all.
  uint64_t answer = 0;
};

// A line waiting to leave.
struct WaitingLine {
  std::string bytes;  // as formatted, without a NUL
  // How much of the line its log entry may show; the login line hides its
  // password this way.
  size_t loggable = std::string::npos;
  // Units of the server's quota the line costs; 0 for the login.
  int weight = 0;
  // Tells the line apart from every other line of the process, so that
  // what the bot expects of a line can follow it.
  uint64_t id = 0;
  LinePurpose purpose;
};

// Decides which line the bot sends and when. It owns the pacing clock (two
// short lines at once, then about one every two seconds), the server's
// quota with what was sent against it, and the lines that wait for either.
// Of the waiting lines the oldest of the first class leaves first, but for
// one thing: between two lines of one answer, one line of the bot's own
// moderation may go, so that a long listing never holds a ban up.
// Passive: the client offers it lines and asks it which may leave now, and
// sends them itself; nothing here sends or waits. Times are monotonic
// seconds and must not go back.
//
// Bounds: lines of the bot's own moderation wait up to kMaxModerationLines;
// the others share kMaxLines lines and kMaxBytes bytes. When those are
// full, small talk makes room first, then answers to users who have not
// validated; a validated user's line is dropped only when no room can be
// made.
class OutputScheduler {
 public:
  static constexpr size_t kMaxLines = 256;
  static constexpr size_t kMaxBytes = 32 * 1024;
  static constexpr size_t kMaxModerationLines = 1024;

  enum class Outcome {
    kSendNow,    // nothing waited and pacing allowed: booked, send it now
    kQueued,     // it waits (or an earlier copy of a `once` line does)
    kDropped,    // no room
    kNeverFits,  // the quota can never let such a line through
  };
  struct Offered {
    Outcome outcome;
    uint64_t id;  // 0 when dropped
  };

  // Offers `line` at `now`; a line over the quota's longest line is cut to
  // it first, in place, keeping its line end. Only a `counted` line weighs
  // on the quota (the login does not). A line that leaves at once is
  // charged its length, one that waits its length plus one.
  Offered Offer(std::string& line, LinePurpose purpose, size_t loggable,
                bool counted, int64_t now);
  // The line that leaves next, when pacing and the quota let it leave at
  // `now`: moved out and its time booked. False when none may leave now.
  bool Next(int64_t now, WaitingLine* line);

  bool Empty() const { return waiting_ == 0; }
  int Waiting() const { return static_cast<int>(waiting_); }
  // Whether talk must wait for the output: once more than kBacklogLimit
  // lines wait, until none does. Asked before the bot answers talk, which
  // is what it stops doing while the output is backed up.
  bool BackedUp();
  // What BackedUp decided last.
  bool wasBackedUp() const { return backedUp_; }
  static constexpr size_t kBacklogLimit = 5;
  // The waiting lines, in the order in which they will leave.
  std::vector<const WaitingLine*> InOrder() const;
  // A new connection: nothing waits and nothing counts against the quota.
  // The pacing clock stays.
  void StartConnection();

  // 1 and the time booked when a line of `length` bytes may leave at
  // `now` (two seconds and one more per full 100 bytes, booked at most four
  // seconds ahead); the clock is raised to `now` either way.
  int MayTransmit(int length, int64_t now);
  int64_t pacingClock() const { return pacingClock_; }
  // For a start from a known state (tests, a restored clock).
  void SetPacingClock(int64_t clock) { pacingClock_ = clock; }

  void SetQuota(const ServerQuota& quota) { quota_ = quota; }
  const ServerQuota& quota() const { return quota_; }
  // The longest text, line end aside, that `line` may carry: the quota's
  // longest line when there is a quota, else what fits 255 bytes with it.
  size_t LongestText(std::string_view line) const;

  // Lines dropped for want of room since the last look: the bot's own
  // moderation lines, and the others.
  long long TakeDroppedModeration();
  long long TakeDropped();
  bool HasDropped() const { return dropped_ + droppedModeration_ > 0; }

 private:
  std::deque<WaitingLine>& Lines(LineClass lineClass) {
    return classes_[static_cast<size_t>(lineClass)];
  }
  bool Shared(LineClass lineClass) const {
    return lineClass != LineClass::kModeration;
  }
  bool MayLeave(int weight, int length, int64_t now);
  // The lines whose first leaves next; null when none waits.
  std::deque<WaitingLine>* NextLines();
  // Makes room among the shared lines for `bytes` more of class
  // `lineClass`, dropping lines of lower classes; false when it cannot.
  bool MakeRoom(LineClass lineClass, size_t bytes);
  // Drops the waiting lines of `answer`, and the rest of it as it comes.
  void DropAnswer(uint64_t answer);
  void Forget(const WaitingLine& line);
  WaitingLine* WaitingCopy(LineClass lineClass, std::string_view bytes);

  int64_t pacingClock_ = 0;
  ServerQuota quota_;
  QuotaLedger ledger_;
  std::array<std::deque<WaitingLine>, kLineClasses> classes_;
  size_t waiting_ = 0;
  // Of the lines that share the bounds.
  size_t sharedLines_ = 0;
  size_t sharedBytes_ = 0;
  // How many `once` lines wait with each hash, so that looking for a
  // waiting copy walks a class only when one may be there.
  std::unordered_map<size_t, int> onceHashes_;
  uint64_t lineIds_ = 0;
  // The last answer that was dropped: its later lines are dropped too.
  uint64_t droppedAnswer_ = 0;
  // The answer of the command line that left last, and whether one of the
  // bot's own lines has left since, between two of its lines.
  uint64_t lastAnswerLeft_ = 0;
  bool moderationBetween_ = false;
  long long dropped_ = 0;
  long long droppedModeration_ = 0;
  bool backedUp_ = false;
};

}  // namespace vex

#endif  // VEX_CORE_OUTPUT_SCHEDULER_H_
