#include "moderation/validation_guard.h"

#include <algorithm>
#include <limits>

#include "core/format.h"
#include "core/text.h"

namespace vex {

namespace {

constexpr int kFailuresToLockOut = 3;
constexpr int64_t kFailureWindow = 60;
constexpr int64_t kFirstLockOut = 10 * 60;
constexpr int64_t kLongestLockOut = 24 * 60 * 60;
// A name that has failed nothing for this long (counted from the end of its
// last lock-out) starts afresh.
constexpr int64_t kForgetAfter = 24 * 60 * 60;

constexpr int kLinesPerMinute = 3;

// The test for kNever comes first because subtracting the lowest int64_t would overflow. The span
// excludes its end: with 60 seconds, a time 59 seconds ago is within and one 60 seconds ago is
// not.
bool Within(int64_t then, int64_t now, int64_t seconds) {
  return then != std::numeric_limits<int64_t>::min() && now - then < seconds;
}

}  // namespace

ValidationGuard::ValidationGuard(size_t mostNames, size_t mostValidated)
    : mostNames_(std::max<size_t>(mostNames, 1)),
      mostValidated_(std::max<size_t>(mostValidated, 1)),
      refusals_{kNever},
      lockOutLines_{kNever} {}

// Names that differ only in ASCII case, or only past kMaxNameLength, share one record and so one
// lock-out.
std::string ValidationGuard::KeyOf(std::string_view name) {
  std::string key(name.substr(0, kMaxNameLength));
  for (char& c : key) c = FoldAscii(c);
  return key;
}

bool ValidationGuard::MayExamine(std::string_view name, bool vouched,
                                 int64_t now, std::vector<std::string>* log,
                                 bool* shown) {
  Flush(now, log);
  ReleaseEnded(now);
  const std::string key = KeyOf(name);
  const auto found = records_.find(key);
  const bool known = found != records_.end();
  bool refused = known && found->second.locked;
  // Names cost a guesser nothing: those not vouched for share a few wrong
  // passwords a minute, and a new one gets no record (so no examination)
  // while every record is locked out.
  if (!refused && !IsVouched(key, vouched)) {
    refused = SharedFailuresSpent(now) || (!known && !HasRoom());
  }
  if (!refused) return true;
  const bool logged = Refused(name, now, log);
  if (shown != nullptr) *shown = logged;
  return false;
}

bool ValidationGuard::Record(std::string_view name, bool vouched, bool accepted,
                             int64_t now, std::vector<std::string>* log) {
  Flush(now, log);
  ReleaseEnded(now);
  const std::string key = KeyOf(name);
  if (accepted) {
    const auto found = records_.find(key);
    if (found != records_.end()) {
      if (found->second.locked) return false;  // examined against the rules
      Forget(found->second);
    }
    NoteValidated(key);
    return false;
  }
  Refused(name, now, log);
  const bool shared = !IsVouched(key, vouched);
  if (shared) {
    sharedFailures_.push_back(now);
    if (sharedFailures_.size() > kSharedFailures) sharedFailures_.pop_front();
  }
  NameRecord* const record = RecordFor(key, !shared);
  // No room, or examined against the rules: count nothing.
  if (record == nullptr || record->locked) return false;
  if (!Within(record->lastFailure, now, kForgetAfter)) record->lockOuts = 0;
  record->lastFailure = now;
  static_assert(kFailuresToLockOut == 3, "two earlier failures are kept");
  if (Within(record->recentFailures[1], now, kFailureWindow)) {
    LockOut(*record, name, now, log);
    return true;
  }
  record->recentFailures[1] = record->recentFailures[0];
  record->recentFailures[0] = now;
  idle_.splice(idle_.begin(), idle_, record->idlePlace);
  return false;
}

void ValidationGuard::Flush(int64_t now, std::vector<std::string>* log) {
  if (const int leftOut = EndMinute(refusals_, now)) {
    log->push_back(
        Format("%d further rejected validation requests not logged", leftOut));
  }
  if (const int leftOut = EndMinute(lockOutLines_, now)) {
    log->push_back(
        Format("%d further validation lock-outs not logged", leftOut));
  }
}

void ValidationGuard::ReleaseEnded(int64_t now) {
  // The map is ordered by end time, so the first lock-out still running ends the loop. One that
  // lasts until 600 is over at 600.
  while (!locked_.empty() && locked_.begin()->first <= now) {
    NameRecord& record = *locked_.begin()->second;
    locked_.erase(locked_.begin());
    record.locked = false;
    // Its lock-out has just ended: the record is as fresh as any.
    idle_.push_front(&record);
    record.idlePlace = idle_.begin();
  }
}

bool ValidationGuard::SharedFailuresSpent(int64_t now) {
  while (!sharedFailures_.empty() &&
         !Within(sharedFailures_.front(), now, kFailureWindow)) {
    sharedFailures_.pop_front();
  }
  return sharedFailures_.size() >= kSharedFailures;
}

void ValidationGuard::NoteValidated(const std::string& key) {
  const auto found = validated_.find(key);
  if (found != validated_.end()) {
    validatedOrder_.splice(validatedOrder_.begin(), validatedOrder_,
                           found->second);
    return;
  }
  if (validated_.size() >= mostValidated_) {
    const std::string* oldest = validatedOrder_.back();
    validatedOrder_.pop_back();
    validated_.erase(*oldest);
  }
  const auto place = validated_.try_emplace(key).first;
  validatedOrder_.push_front(&place->first);
  place->second = validatedOrder_.begin();
}

ValidationGuard::NameRecord* ValidationGuard::RecordFor(const std::string& key,
                                                        bool vouched) {
  const auto found = records_.find(key);
  if (found != records_.end()) return &found->second;
  // The names active longest ago that are not locked out are the cheapest
  // to forget, as many as the bound asks (more than one after records of
  // names vouched for went past it). A locked-out name is never forgotten:
  // that would end its lock-out early.
  while (records_.size() >= mostNames_ && !idle_.empty()) {
    Forget(*idle_.back());
  }
  if (records_.size() >= mostNames_ && !vouched) return nullptr;
  const auto [place, added] = records_.try_emplace(key);
  NameRecord& record = place->second;
  record.key = &place->first;
  record.recentFailures[0] = kNever;
  record.recentFailures[1] = kNever;
  record.lastFailure = kNever;
  idle_.push_front(&record);
  record.idlePlace = idle_.begin();
  return &record;
}

// Unlinks before erasing, since the iterator needed lies in the record itself; the reference is
// dead afterwards.
void ValidationGuard::Forget(NameRecord& record) {
  if (record.locked) {
    locked_.erase(record.lockPlace);
  } else {
    idle_.erase(record.idlePlace);
  }
  records_.erase(*record.key);
}

bool ValidationGuard::Refused(std::string_view name, int64_t now,
                              std::vector<std::string>* log) {
  if (!MayLog(refusals_, now)) return false;
  log->push_back(Format("Validation request by %.*s rejected",
                        static_cast<int>(name.size()), name.data()));
  return true;
}

void ValidationGuard::LockOut(NameRecord& record, std::string_view name,
                              int64_t now, std::vector<std::string>* log) {
  int64_t seconds = kFirstLockOut;
  // Earlier lock-outs double the time: 600 seconds, then 1200, up to 76800 for the eighth; the
  // ninth reaches 153600 and is cut to 86400. Stopping at the limit keeps a large count from
  // overflowing.
  for (int i = 0; i < record.lockOuts && seconds < kLongestLockOut; ++i) {
    seconds *= 2;
  }
  seconds = std::min(seconds, kLongestLockOut);
  ++record.lockOuts;
  record.recentFailures[0] = kNever;
  record.recentFailures[1] = kNever;
  idle_.erase(record.idlePlace);
  record.locked = true;
  record.lockedUntil = now + seconds;
  // A day of quiet counts from the end of the lock-out, so that the
  // longest lock-out is followed by another as long.
  record.lastFailure = record.lockedUntil;
  record.lockPlace = locked_.emplace(record.lockedUntil, &record);
  if (MayLog(lockOutLines_, now)) {
    log->push_back(
        Format("Ignoring validation requests by %.*s for %lld minutes after %d "
               "wrong passwords",
               static_cast<int>(name.size()), name.data(),
               static_cast<long long>(seconds / 60), kFailuresToLockOut));
  }
}

bool ValidationGuard::MayLog(LogAllowance& allowance, int64_t now) {
  // A minute starts with its first line, not on the clock. Flush must have closed an older one
  // before, or its counts would go on.
  if (allowance.minuteStart == kNever) {
    allowance = LogAllowance{now};
  }
  if (allowance.shown < kLinesPerMinute) {
    ++allowance.shown;
    return true;
  }
  ++allowance.leftOut;
  return false;
}

int ValidationGuard::EndMinute(LogAllowance& allowance, int64_t now) {
  if (Within(allowance.minuteStart, now, kLogMinute)) return 0;
  // Of five refusals in a minute three are shown, so this gives 2; an allowance never opened gives
  // 0.
  const int leftOut = allowance.leftOut;
  allowance = LogAllowance{kNever};
  return leftOut;
}

}  // namespace vex
