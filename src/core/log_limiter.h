#ifndef VEX_CORE_LOG_LIMITER_H_
#define VEX_CORE_LOG_LIMITER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vex {

// The log lines that other users or the server can make the bot write
// again and again, one kind each.
enum class LogKind {
  kCommand,
  kShitlistedJoin,
  kFlooding,
  kUntakenBan,
  kReturnHome,
  kDroppedLines,
  kQuotaDrop,
  kLongName,
  kLongLine,
  kEmptyTalk,
  kBroadcast,
  kChannelFull,
  kChannelMissing,
  kChannelRestricted,
  kInfo,
  kError,
  kFailedSave,
  kFailedBanSave,
  kLiftedBan,
};
inline constexpr size_t kLogKinds =
    static_cast<size_t>(LogKind::kLiftedBan) + 1;

// Keeps such lines from filling the disk. Of each kind a burst is written
// as it comes (the lines of a login, a master's batch of commands), then a
// few a minute; while more than two kinds are left out at once, they share
// the rate of two. All kinds but commands draw on one more allowance of
// the same shape, a little faster than that share, which bounds what
// bursts of many kinds in turn can write. A line left out is counted, and the
// count of each kind is logged once its minute is over. So however fast the
// lines come, the log grows by a bounded amount an hour; docs/running.md says
// how much.
//
// Passive: the caller says what it is about to log and when, writes the
// line if told so, and writes the count lines it is handed. Times are
// monotonic seconds and must not go back.
class LogLimiter {
 public:
  // A burst of lines, then one line every `refillSeconds`.
  struct Allowance {
    int burst;
    int64_t refillSeconds;
  };
  static constexpr Allowance kEachKind{10, 20};
  static constexpr Allowance kCommands{30, 10};
  static constexpr Allowance kAllButCommands{30, 6};
  // Kinds left out at once (some line refused within a minute) that earn
  // lines at kEachKind's rate; more share the rate of this many.
  static constexpr int kKindsAtFullRate = 2;
  static constexpr int64_t kMinute = 60;

  LogLimiter();

  // Whether a line of `kind` may be written now; a refused line is counted.
  // Counts of minutes that are over are appended to `counts` first, to be
  // written before the line.
  bool Admit(LogKind kind, int64_t now, std::vector<std::string>* counts);
  // Appends the count lines of the minutes that are over by `now`.
  void TakeCounts(int64_t now, std::vector<std::string>* counts);
  // Whether some line was refused and its count not yet taken.
  bool HasLeftOut() const { return leftOutKinds_ != 0; }

 private:
  // Lines that may be written now, and when the last one was earned.
  struct Bucket {
    Allowance allowance{};
    int lines = 0;
    int64_t earnedAt = 0;
    bool started = false;
    // Takes one line if there is one by `now`, lines being earned
    // `slowdown` times slower than the allowance says.
    bool Take(int64_t now, int64_t slowdown);
  };
  // The lines of a kind left out since the first of them, and when the
  // last was.
  struct LeftOut {
    long long count = 0;
    int64_t since = 0;
    int64_t last = kNever;
  };
  static constexpr int64_t kNever = -(int64_t{1} << 62);
  // How much slower than its allowance a kind other than commands earns
  // lines at `now`, given how many such kinds are being left out.
  int64_t Slowdown(int64_t now) const;
  void Refused(size_t kind, int64_t now);
  void Count(size_t kind, std::vector<std::string>* counts);

  std::array<Bucket, kLogKinds> kinds_;
  Bucket all_;
  std::array<LeftOut, kLogKinds> leftOut_{};
  // How many kinds have a count not yet taken.
  int leftOutKinds_ = 0;
};

}  // namespace vex

#endif  // VEX_CORE_LOG_LIMITER_H_
