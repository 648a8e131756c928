/*
 * Plays timed validate requests against a ValidationGuard and checks whether each was examined,
 * which log lines were left and how many names are held. Try stands for the command: it asks the
 * guard first and reports the result of the password check only if the guard allowed the request.
 * Time is a plain number of seconds handed in with each call, so a lock-out of a day takes no real
 * time; it never runs backwards within one guard. Both guard calls append to the same log vector,
 * which is why the order of its lines can be compared.
 */
#include "moderation/validation_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vex {
namespace {

// This is 40 seconds past a multiple of 60. The tests that expect a logging minute to last until
// kStart + 60 thus show that it is counted from its first line, not by the clock.
constexpr int64_t kStart = 100000;

// kIgnored means the password was never looked at, so a right one ends the same way as a wrong
// one.
enum Outcome { kIgnored, kRejected, kAccepted };

// One validate request the way the command runs it: the guard first, the
// password only when the guard allows.
Outcome Try(ValidationGuard& guard, const std::string& name, bool right,
            int64_t now, std::vector<std::string>* log) {
  // The guard logs this refusal itself, or counts it as not logged. Record is not called, so a
  // guess during a lock-out is not reported as one more wrong password.
  if (!guard.MayExamine(name, now, log)) return kIgnored;
  guard.Record(name, right, now, log);
  return right ? kAccepted : kRejected;
}

struct Request {
  int64_t at;  // seconds after the start
  const char* name;
  bool right;
  Outcome expected;
};

struct GuardCase {
  const char* what;
  std::vector<Request> requests;
  std::vector<std::string> log;
};

std::string Rejected(const std::string& name) {
  return "Validation request by " + name + " rejected";
}

std::string LockedOut(const std::string& name, int minutes) {
  return "Ignoring validation requests by " + name + " for " +
         std::to_string(minutes) + " minutes after 3 wrong passwords";
}

// Wrong guesses are counted over a sliding minute. In the second case the guess at 0 is 60 seconds
// old at 60 and no longer counts, which leaves 30 and 60; at 61 there are three, 30, 60 and 61,
// and the name is locked out.
TEST(ValidationGuardTest, LocksOutNamesThatKeepGuessing) {
  // A lock-out runs from the third wrong guess and ends on the second: after the guess at 20, a
  // request at 619 is refused and one at 620 is examined. The quiet day is measured from the end
  // of the lock-out, here 602, so a guess at 602 + 86400 is just late enough to bring the length
  // back to 10 minutes.
  const GuardCase kCases[] = {
      {"the third wrong guess within a minute locks the name out for 10 "
       "minutes, and a right password in that time is refused too",
       {{0, "bob", false, kRejected},
        {10, "bob", false, kRejected},
        {20, "bob", false, kRejected},
        {21, "bob", false, kIgnored},
        {30, "bob", true, kIgnored},
        {20 + 599, "bob", true, kIgnored},
        {20 + 600, "bob", true, kAccepted}},
       // Three refusals a minute are logged; the next minute counts the
       // others first.
       {Rejected("bob"), Rejected("bob"), Rejected("bob"), LockedOut("bob", 10),
        "2 further rejected validation requests not logged", Rejected("bob")}},
      {"wrong guesses a minute apart lock nothing, three within one do",
       {{0, "bob", false, kRejected},
        {30, "bob", false, kRejected},
        {60, "bob", false, kRejected},
        {61, "bob", false, kRejected},
        {62, "bob", true, kIgnored}},
       {Rejected("bob"), Rejected("bob"), Rejected("bob"), Rejected("bob"),
        LockedOut("bob", 10), Rejected("bob")}},
      {"a right password outside a lock-out starts afresh",
       {{0, "bob", false, kRejected},
        {1, "bob", false, kRejected},
        {2, "bob", true, kAccepted},
        {60, "bob", false, kRejected},
        {61, "bob", false, kRejected},
        {62, "bob", true, kAccepted}},
       {Rejected("bob"), Rejected("bob"), Rejected("bob"), Rejected("bob")}},
      {"a name is one whatever its case, and others are not held up",
       {{0, "Bob", false, kRejected},
        {1, "BOB", false, kRejected},
        {2, "bob", false, kRejected},
        {3, "ann", true, kAccepted},
        {4, "bOb", true, kIgnored}},
       // The minute's three refusals are logged already.
       {Rejected("Bob"), Rejected("BOB"), Rejected("bob"),
        LockedOut("bob", 10)}},
      {"each further lock-out lasts twice as long; a validation after one "
       "starts afresh",
       {{0, "bob", false, kRejected},
        {1, "bob", false, kRejected},
        {2, "bob", false, kRejected},
        {602, "bob", false, kRejected},
        {603, "bob", false, kRejected},
        {604, "bob", false, kRejected},
        {604 + 1199, "bob", true, kIgnored},
        {604 + 1200, "bob", true, kAccepted},
        {1900, "bob", false, kRejected},
        {1901, "bob", false, kRejected},
        {1902, "bob", false, kRejected},
        {1902 + 600, "bob", true, kAccepted}},
       {Rejected("bob"), Rejected("bob"), Rejected("bob"), LockedOut("bob", 10),
        Rejected("bob"), Rejected("bob"), Rejected("bob"), LockedOut("bob", 20),
        Rejected("bob"), Rejected("bob"), Rejected("bob"), Rejected("bob"),
        LockedOut("bob", 10)}},
      {"a name that fails nothing for a day after a lock-out starts afresh",
       {{0, "bob", false, kRejected},
        {1, "bob", false, kRejected},
        {2, "bob", false, kRejected},
        {602 + 86400, "bob", false, kRejected},
        {602 + 86401, "bob", false, kRejected},
        {602 + 86402, "bob", false, kRejected},
        {602 + 86402 + 600, "bob", true, kAccepted}},
       {Rejected("bob"), Rejected("bob"), Rejected("bob"), LockedOut("bob", 10),
        Rejected("bob"), Rejected("bob"), Rejected("bob"),
        LockedOut("bob", 10)}},
  };
  for (const GuardCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ValidationGuard guard;
    std::vector<std::string> log;
    for (const Request& r : c.requests) {
      EXPECT_EQ(Try(guard, r.name, r.right, kStart + r.at, &log), r.expected)
          << r.name << " at " << r.at;
    }
    // Flush is not called here, so a count of unlogged lines appears just when a later request
    // opens a new minute. In the case with mixed spellings none follows, and the refusal at 4
    // leaves no trace.
    EXPECT_EQ(log, c.log);
  }
}

TEST(ValidationGuardTest, LockOutsGrowToADayAtMost) {
  ValidationGuard guard;
  std::vector<std::string> log;
  int64_t now = kStart;
  std::vector<std::string> lockOuts;
  // Lock-outs double from 10 minutes: the eighth is 10 * 128 = 1280, and the ninth would be 2560
  // but stops at 1440. The last rounds show that it stays there.
  for (int round = 0; round < 11; ++round) {
    for (int guess = 0; guess < 3; ++guess) {
      ASSERT_EQ(Try(guard, "bob", false, ++now, &log), kRejected);
    }
    const std::string line = log.back();
    lockOuts.push_back(line.substr(line.find(" for ") + 5));
    int64_t minutes = std::stoll(lockOuts.back());
    // A right password during a lock-out does not count as a validation, so the doubling goes on
    // in the next round.
    ASSERT_EQ(Try(guard, "bob", true, now + minutes * 60 - 1, &log), kIgnored);
    now += minutes * 60;
  }
  const std::vector<std::string> expected = {
      "10 minutes after 3 wrong passwords",
      "20 minutes after 3 wrong passwords",
      "40 minutes after 3 wrong passwords",
      "80 minutes after 3 wrong passwords",
      "160 minutes after 3 wrong passwords",
      "320 minutes after 3 wrong passwords",
      "640 minutes after 3 wrong passwords",
      "1280 minutes after 3 wrong passwords",
      "1440 minutes after 3 wrong passwords",
      "1440 minutes after 3 wrong passwords",
      "1440 minutes after 3 wrong passwords",
  };
  EXPECT_EQ(lockOuts, expected);
}

// 100,000 guesses in 30 seconds, from one name or from many, leave a
// handful of log lines: three refusals a minute, three lock-outs a minute,
// and the count of the others once the minute is over.
TEST(ValidationGuardTest, AFloodOfGuessesLeavesAHandfulOfLogLines) {
  constexpr int kGuesses = 100000;
  struct FloodCase {
    const char* what;
    int guessesPerName;  // in a row, before the next name
    std::vector<std::string> log;
  };
  // With three guesses a name, 100000 guesses make 33333 full triples and one left over. Three of
  // the lock-outs are logged, so 33330 remain; likewise 100000 - 3 refusals give 99997.
  const FloodCase kCases[] = {
      {"one name",
       kGuesses,
       {Rejected("Guesser0"), Rejected("Guesser0"), Rejected("Guesser0"),
        LockedOut("Guesser0", 10),
        "99997 further rejected validation requests not logged"}},
      {"a new name for each guess",
       1,
       {Rejected("Guesser0"), Rejected("Guesser1"), Rejected("Guesser2"),
        "99997 further rejected validation requests not logged"}},
      {"three guesses for each name",
       3,
       {Rejected("Guesser0"), Rejected("Guesser0"), Rejected("Guesser0"),
        LockedOut("Guesser0", 10), LockedOut("Guesser1", 10),
        LockedOut("Guesser2", 10),
        "99997 further rejected validation requests not logged",
        "33330 further validation lock-outs not logged"}},
  };
  for (const FloodCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ValidationGuard guard;
    std::vector<std::string> log;
    size_t mostNames = 0;
    for (int i = 0; i < kGuesses; ++i) {
      const std::string name = "Guesser" + std::to_string(i / c.guessesPerName);
      // i * 30 / kGuesses rounds down to 0 to 29, which keeps the whole flood inside one logging
      // minute.
      Try(guard, name, false, kStart + i * 30 / kGuesses, &log);
      mostNames = std::max(mostNames, guard.NameCount());
    }
    guard.Flush(kStart + 59, &log);  // the minute is not over yet
    guard.Flush(kStart + 60, &log);
    EXPECT_EQ(log, c.log);
    EXPECT_LE(mostNames, ValidationGuard::kMostNames);
  }
}

TEST(ValidationGuardTest, ForgetsHarmlessNamesFirst) {
  ValidationGuard guard(3);
  std::vector<std::string> log;
  int64_t now = kStart;
  for (int guess = 0; guess < 3; ++guess)
    Try(guard, "locked", false, ++now, &log);
  // Two wrong guesses each: "b" is the one active longest ago.
  for (const char* name : {"b", "c"}) {
    Try(guard, name, false, ++now, &log);
    Try(guard, name, false, ++now, &log);
  }
  EXPECT_EQ(guard.NameCount(), 3u);
  // The fourth name needs room. Of the names not locked out, "b" last guessed at second 5 and "c"
  // at 7, so "b" goes, although "locked" is older than both.
  Try(guard, "d", false, ++now, &log);
  EXPECT_EQ(guard.NameCount(), 3u);
  // "locked" is remembered and still refused; "c" is remembered, so a third
  // wrong guess locks it out; "b" was forgotten and starts afresh.
  EXPECT_EQ(Try(guard, "locked", true, ++now, &log), kIgnored);
  EXPECT_EQ(Try(guard, "c", false, ++now, &log), kRejected);
  EXPECT_EQ(Try(guard, "c", true, ++now, &log), kIgnored);
  // Had "b" been remembered, this would be its third wrong guess within a minute, and the right
  // password after it would be ignored.
  EXPECT_EQ(Try(guard, "b", false, ++now, &log), kRejected);
  EXPECT_EQ(Try(guard, "b", true, ++now, &log), kAccepted);
}

TEST(ValidationGuardTest, WhenAllAreLockedOutForgetsTheOneEndingFirst) {
  ValidationGuard guard(2);
  std::vector<std::string> log;
  int64_t now = kStart;
  // "b" is locked out for 20 minutes (its second lock-out), "a" for 10.
  for (int guess = 0; guess < 3; ++guess) Try(guard, "b", false, ++now, &log);
  now += 600;
  for (int guess = 0; guess < 3; ++guess) Try(guard, "b", false, ++now, &log);
  for (int guess = 0; guess < 3; ++guess) Try(guard, "a", false, ++now, &log);
  ASSERT_EQ(guard.NameCount(), 2u);
  // Counted from the start, "b" is locked out until 606 + 1200 = 1806 and "a" until 609 + 600 =
  // 1209, so "a" makes room for "c". Its right password at 612 is therefore accepted long before
  // 1209.
  Try(guard, "c", false, ++now, &log);
  EXPECT_EQ(guard.NameCount(), 2u);
  EXPECT_EQ(Try(guard, "b", true, ++now, &log), kIgnored);
  EXPECT_EQ(Try(guard, "a", true, ++now, &log), kAccepted);
}

}  // namespace
}  // namespace vex
