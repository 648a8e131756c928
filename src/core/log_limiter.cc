#include "core/log_limiter.h"

#include "core/format.h"

namespace vex {

namespace {

// What the count line calls the lines of each kind, in the order of
// LogKind.
constexpr const char* kWhat[kLogKinds] = {
    "commands",
    "joins of shitlisted users",
    "users ignored for flooding",
    "bans that did not take",
    "returns to the home channel",
    "reports of dropped lines",  // never counted: see Admit
    "lines dropped for the server's quota",
    "events with over-long names",
    "over-long lines from the server",
    "empty lines of talk",
    "BROADCAST lines",
    "CHANNEL FULL lines",
    "CHANNEL DOES NOT EXIST lines",
    "CHANNEL RESTRICTED lines",
    "INFO lines",
    "ERROR lines",
    "failed saves of the user list",
    "failed saves of the ban file",
    "bans lifted on time",
};

}  // namespace

LogLimiter::LogLimiter() {
  for (Bucket& bucket : kinds_) bucket.allowance = kEachKind;
  kinds_[static_cast<size_t>(LogKind::kCommand)].allowance = kCommands;
  all_.allowance = kAllButCommands;
}

bool LogLimiter::Bucket::Take(int64_t now, int64_t slowdown) {
  const int64_t refill = allowance.refillSeconds * slowdown;
  if (!started) {
    started = true;
    lines = allowance.burst;
    earnedAt = now;
  } else if (lines < allowance.burst) {
    const int64_t earned = (now - earnedAt) / refill;
    if (earned >= allowance.burst - lines) {
      lines = allowance.burst;
      earnedAt = now;
    } else {
      lines += static_cast<int>(earned);
      earnedAt += earned * refill;
    }
  } else {
    // Full: a line is earned only a whole refill after it is spent.
    earnedAt = now;
  }
  if (lines == 0) return false;
  --lines;
  return true;
}

int64_t LogLimiter::Slowdown(int64_t now) const {
  int others = 0;
  for (size_t kind = 0; kind < kLogKinds; ++kind) {
    if (kind != static_cast<size_t>(LogKind::kCommand) &&
        now - leftOut_[kind].last < kMinute) {
      ++others;
    }
  }
  return others <= kKindsAtFullRate
             ? 1
             : (others + kKindsAtFullRate - 1) / kKindsAtFullRate;
}

bool LogLimiter::Admit(LogKind kind, int64_t now,
                       std::vector<std::string>* counts) {
  const size_t index = static_cast<size_t>(kind);
  TakeCounts(now, counts);
  // Commands are the owner's record of what was done with the bot's
  // rights: a flood of others' lines must not crowd them out.
  if (kind == LogKind::kCommand) {
    if (kinds_[index].Take(now, 1)) return true;
  } else if (kinds_[index].Take(now, Slowdown(now)) && all_.Take(now, 1)) {
    // A line the shared allowance refuses is spent all the same: otherwise
    // every kind would keep its burst, and whichever asked first after the
    // shared allowance earned a line would take it, again and again.
    return true;
  }
  Refused(index, now);
  return false;
}

void LogLimiter::Refused(size_t kind, int64_t now) {
  LeftOut& leftOut = leftOut_[kind];
  leftOut.last = now;
  // A report of dropped lines carries its own count on to the next one.
  if (kind == static_cast<size_t>(LogKind::kDroppedLines)) return;
  if (leftOut.count++ == 0) {
    leftOut.since = now;
    ++leftOutKinds_;
  }
}

void LogLimiter::Count(size_t kind, std::vector<std::string>* counts) {
  LeftOut& leftOut = leftOut_[kind];
  counts->push_back(Format("%lld more %s in the last minute were not logged.",
                           leftOut.count, kWhat[kind]));
  leftOut.count = 0;
  --leftOutKinds_;
}

void LogLimiter::TakeCounts(int64_t now, std::vector<std::string>* counts) {
  if (leftOutKinds_ == 0) return;
  for (size_t kind = 0; kind < kLogKinds; ++kind) {
    const LeftOut& leftOut = leftOut_[kind];
    if (leftOut.count > 0 && now - leftOut.since >= kMinute) {
      Count(kind, counts);
    }
  }
}

}  // namespace vex
