#ifndef VEX_MODERATION_VALIDATION_GUARD_H_
#define VEX_MODERATION_VALIDATION_GUARD_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vex {

// Slows down guessing of the access password through `validate`. A name
// that gives 3 wrong passwords within a minute is locked out for 10
// minutes: its requests are refused unread, a right password too. Each
// further lock-out of the name lasts twice as long as the one before, up to
// a day; a name that fails nothing for a day after its last lock-out, or
// validates outside a lock-out, starts afresh.
//
// Names cost a guesser nothing, so names taking turns must gain nothing
// either: across all names not vouched for, at most 5 wrong passwords are
// examined in any 60 seconds. While that many lie within the last 60
// seconds, a request from such a name is refused unread, a right password
// too; a right password costs nothing, and once the minute holds fewer
// failures anyone is examined again. Vouched for, and examined despite the
// bound (their own lock-outs still hold), are the names the caller vouches
// for (accounts only their owners can speak from) and the names that
// validated earlier, of which the guard remembers the latest 4096.
//
// It also decides what the log shows, so that a flood of guesses cannot
// flood the log: across all names at most 3 refused requests and 3
// lock-outs a minute are logged, each as one line, and the number of the
// others follows as one line when the minute is over. The caller writes the
// lines it is given with Log("%s", line), in order.
//
// The guard never sees a password, and it remembers a bounded number of
// names: to make room it forgets the name active longest ago that is not
// locked out, never one that is. When every name it remembers is locked
// out, a name it has no record of is refused unread, unless vouched for:
// those are few (the latest validated, and the accounts the caller
// chooses), and their records are kept past the bound until room is made.
//
// Times are the platform's monotonic seconds and must not go back.
class ValidationGuard {
 public:
  static constexpr size_t kMostNames = 4096;
  static constexpr size_t kMostValidated = 4096;
  // Wrong passwords examined in any 60 seconds across the names not
  // vouched for.
  static constexpr size_t kSharedFailures = 5;

  explicit ValidationGuard(size_t mostNames = kMostNames,
                           size_t mostValidated = kMostValidated);

  // Called first for each request: false when the request must be refused
  // without looking at the password. `vouched`: the caller knows `name`
  // for an account that only its owner can speak from. `shown`, when
  // given, says whether a refusal is one of the few the log shows: the
  // caller may answer those, and no more, without a flood of refused
  // requests making a flood of answers.
  bool MayExamine(std::string_view name, bool vouched, int64_t now,
                  std::vector<std::string>* log, bool* shown = nullptr);
  // The outcome of a request that was examined, `vouched` as given to
  // MayExamine; true when this wrong password locked the name out.
  bool Record(std::string_view name, bool vouched, bool accepted, int64_t now,
              std::vector<std::string>* log);
  // The count of lines left out in a minute that is over, without waiting
  // for the next request (for an idle tick of the caller).
  void Flush(int64_t now, std::vector<std::string>* log);
  // Whether a minute of logging is open (Flush will have something to do).
  bool HasOpenMinute() const {
    return refusals_.minuteStart != kNever ||
           lockOutLines_.minuteStart != kNever;
  }
  // Whether Flush has something to do now: a minute of logging is over.
  bool HasMinuteOver(int64_t now) const {
    return MinuteOver(refusals_, now) || MinuteOver(lockOutLines_, now);
  }

  // Names with a record (failures or a lock-out).
  size_t NameCount() const { return records_.size(); }
  // Names remembered as validated.
  size_t ValidatedCount() const { return validated_.size(); }

 private:
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::min();

  struct NameRecord {
    const std::string* key = nullptr;
    // The latest failures that no lock-out has counted yet, latest first;
    // kNever when none.
    int64_t recentFailures[2];
    int64_t lastFailure;
    int lockOuts = 0;
    bool locked = false;
    int64_t lockedUntil = 0;
    std::list<NameRecord*>::iterator idlePlace;
    std::multimap<int64_t, NameRecord*>::iterator lockPlace;
  };

  // Lines of one kind logged in the current minute, and those left out.
  struct LogAllowance {
    int64_t minuteStart;
    int shown = 0;
    int leftOut = 0;
  };
  static constexpr int64_t kLogMinute = 60;
  static bool MinuteOver(const LogAllowance& allowance, int64_t now) {
    return allowance.minuteStart != kNever &&
           now - allowance.minuteStart >= kLogMinute;
  }

  static std::string KeyOf(std::string_view name);
  bool IsVouched(const std::string& key, bool vouched) const {
    return vouched || validated_.contains(key);
  }
  // Whether the names not vouched for have used up the minute's failures.
  bool SharedFailuresSpent(int64_t now);
  // Whether a record can be made for a name not vouched for.
  bool HasRoom() const {
    return records_.size() < mostNames_ || !idle_.empty();
  }
  void NoteValidated(const std::string& key);
  // Ends the lock-outs that are over by `now`.
  void ReleaseEnded(int64_t now);
  // The record of `key`, made when there is none; null when there is no
  // room for it and the name is not vouched for.
  NameRecord* RecordFor(const std::string& key, bool vouched);
  void Forget(NameRecord& record);
  // Logs a refusal when the minute allows; whether it did.
  bool Refused(std::string_view name, int64_t now,
               std::vector<std::string>* log);
  void LockOut(NameRecord& record, std::string_view name, int64_t now,
               std::vector<std::string>* log);
  // Whether one more line of this kind may be logged now.
  static bool MayLog(LogAllowance& allowance, int64_t now);
  // Closes the allowance's minute when it is over by `now`; the number of
  // lines it left out.
  static int EndMinute(LogAllowance& allowance, int64_t now);

  size_t mostNames_;
  size_t mostValidated_;
  std::unordered_map<std::string, NameRecord> records_;
  // Records not locked out, the one active latest first.
  std::list<NameRecord*> idle_;
  // Records locked out, by the end of the lock-out.
  std::multimap<int64_t, NameRecord*> locked_;
  // When the latest wrong passwords of names not vouched for were examined,
  // oldest first; those older than a minute are dropped as they are seen.
  std::deque<int64_t> sharedFailures_;
  // Names that validated, and their places in `validatedOrder_`, which
  // holds the one validated latest first.
  std::unordered_map<std::string, std::list<const std::string*>::iterator>
      validated_;
  std::list<const std::string*> validatedOrder_;
  LogAllowance refusals_;
  LogAllowance lockOutLines_;
};

}  // namespace vex

#endif  // VEX_MODERATION_VALIDATION_GUARD_H_
