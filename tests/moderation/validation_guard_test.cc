#include "moderation/validation_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/validation_requests.h"

namespace vex {
namespace {

using ::vex::testing::kAccepted;
using ::vex::testing::kIgnored;
using ::vex::testing::kRejected;
using ::vex::testing::LockedOut;
using ::vex::testing::PlayCases;
using ::vex::testing::Rejected;
using ::vex::testing::Try;

constexpr int64_t kStart = ::vex::testing::kGuardStart;

TEST(ValidationGuardTest, LocksOutNamesThatKeepGuessing) {
  PlayCases({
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
  });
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
// handful of log lines: three refusals a minute, the lock-outs (three a
// minute at most), and the count of the others once the minute is over.
TEST(ValidationGuardTest, AFloodOfGuessesLeavesAHandfulOfLogLines) {
  constexpr int kGuesses = 100000;
  struct FloodCase {
    const char* what;
    int guessesPerName;  // in a row, before the next name
    std::vector<std::string> log;
  };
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
      // Five wrong passwords are examined between all the names: the first
      // name's three lock it out, and the second name's third guess is
      // refused unread.
      {"three guesses for each name",
       3,
       {Rejected("Guesser0"), Rejected("Guesser0"), Rejected("Guesser0"),
        LockedOut("Guesser0", 10),
        "99997 further rejected validation requests not logged"}},
  };
  for (const FloodCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ValidationGuard guard;
    std::vector<std::string> log;
    size_t mostNames = 0;
    for (int i = 0; i < kGuesses; ++i) {
      const std::string name = "Guesser" + std::to_string(i / c.guessesPerName);
      Try(guard, name, false, kStart + i * 30 / kGuesses, &log);
      mostNames = std::max(mostNames, guard.NameCount());
    }
    guard.Flush(kStart + 59, &log);  // the minute is not over yet
    guard.Flush(kStart + 60, &log);
    EXPECT_EQ(log, c.log);
    EXPECT_LE(mostNames, ValidationGuard::kMostNames);
  }
}

// The names that fill the table here are vouched for, so that the bound on
// the wrong passwords of the others does not come into it.
TEST(ValidationGuardTest, ForgetsHarmlessNamesFirst) {
  ValidationGuard guard(3);
  std::vector<std::string> log;
  int64_t now = kStart;
  for (int guess = 0; guess < 3; ++guess)
    Try(guard, "locked", false, ++now, &log);
  // Two wrong guesses each: "b" is the one active longest ago.
  for (const char* name : {"b", "c"}) {
    Try(guard, name, false, ++now, &log, true);
    Try(guard, name, false, ++now, &log, true);
  }
  EXPECT_EQ(guard.NameCount(), 3u);
  Try(guard, "d", false, ++now, &log, true);
  EXPECT_EQ(guard.NameCount(), 3u);
  // "locked" is remembered and still refused; "c" is remembered, so a third
  // wrong guess locks it out; "b" was forgotten and starts afresh.
  EXPECT_EQ(Try(guard, "locked", true, ++now, &log), kIgnored);
  EXPECT_EQ(Try(guard, "c", false, ++now, &log, true), kRejected);
  EXPECT_EQ(Try(guard, "c", true, ++now, &log, true), kIgnored);
  EXPECT_EQ(Try(guard, "b", false, ++now, &log, true), kRejected);
  EXPECT_EQ(Try(guard, "b", true, ++now, &log, true), kAccepted);
}

// Forgetting a locked-out name would end its lock-out: when every name
// kept is locked out, a new name is refused unread, unless vouched for.
TEST(ValidationGuardTest, WhenAllAreLockedOutNewNamesAreRefusedUnread) {
  ValidationGuard guard(3);
  std::vector<std::string> log;
  auto lockOut = [&](const char* name, int64_t at) {
    for (int64_t i = 0; i < 3; ++i) {
      ASSERT_EQ(Try(guard, name, false, kStart + at + i, &log), kRejected);
    }
    ASSERT_EQ(Try(guard, name, true, kStart + at + 3, &log), kIgnored);
  };
  // A minute apart, so that the wrong passwords the names share allow
  // them; locked out until 602, 662 and 722.
  lockOut("a", 0);
  lockOut("b", 60);
  lockOut("c", 120);
  ASSERT_EQ(guard.NameCount(), 3u);
  EXPECT_EQ(Try(guard, "d", false, kStart + 190, &log), kIgnored);
  EXPECT_EQ(Try(guard, "d", true, kStart + 191, &log), kIgnored);
  EXPECT_EQ(Try(guard, "a", true, kStart + 192, &log), kIgnored);
  EXPECT_EQ(guard.NameCount(), 3u);
  // A name vouched for is examined and gets a record past the bound: its
  // wrong passwords lock it out as any name's do.
  EXPECT_EQ(Try(guard, "v", false, kStart + 193, &log, true), kRejected);
  EXPECT_EQ(Try(guard, "v", false, kStart + 194, &log, true), kRejected);
  EXPECT_EQ(Try(guard, "v", false, kStart + 195, &log, true), kRejected);
  EXPECT_EQ(Try(guard, "v", true, kStart + 196, &log, true), kIgnored);
  EXPECT_EQ(Try(guard, "w", true, kStart + 197, &log, true), kAccepted);
  EXPECT_EQ(guard.NameCount(), 4u);
  // Each locked name is refused to the end of its lock-out and no longer.
  EXPECT_EQ(Try(guard, "a", true, kStart + 601, &log), kIgnored);
  EXPECT_EQ(Try(guard, "a", true, kStart + 602, &log), kAccepted);
  // "b", "c" and "v" are locked out still, and fill the table.
  EXPECT_EQ(Try(guard, "d", false, kStart + 603, &log), kIgnored);
  EXPECT_EQ(Try(guard, "b", true, kStart + 661, &log), kIgnored);
  // Once "b" is free again it may be forgotten for a new name.
  EXPECT_EQ(Try(guard, "d", false, kStart + 662, &log), kRejected);
  EXPECT_EQ(guard.NameCount(), 3u);
  EXPECT_EQ(Try(guard, "c", true, kStart + 721, &log), kIgnored);
  EXPECT_EQ(Try(guard, "c", true, kStart + 722, &log), kAccepted);
}

// What the caller may answer: the refusals the log shows, and the wrong
// password that locked the name out.
TEST(ValidationGuardTest, SaysWhichRefusalIsShownAndWhichFailureLocksOut) {
  ValidationGuard guard;
  std::vector<std::string> log;
  std::vector<bool> lockedOut;
  for (int64_t at = 0; at < 3; ++at) {
    ASSERT_TRUE(guard.MayExamine("bob", false, kStart + at, &log));
    lockedOut.push_back(guard.Record("bob", false, false, kStart + at, &log));
  }
  EXPECT_EQ(lockedOut, (std::vector<bool>{false, false, true}));
  // The three failures used the minute's lines: refusals are not shown.
  auto refuse = [&](const char* name, int64_t at, bool expected) {
    bool shown = !expected;
    EXPECT_FALSE(guard.MayExamine(name, false, kStart + at, &log, &shown));
    EXPECT_EQ(shown, expected) << name << " at " << at;
  };
  refuse("bob", 10, false);
  refuse("bob", 59, false);
  // The next minute shows three, across names and failures.
  refuse("bob", 60, true);
  refuse("bob", 61, true);
  for (int64_t at = 62; at < 65; ++at) {
    ASSERT_TRUE(guard.MayExamine("ann", false, kStart + at, &log));
    EXPECT_EQ(guard.Record("ann", false, false, kStart + at, &log), at == 64);
  }
  refuse("ann", 65, false);
  refuse("bob", 70, false);
  EXPECT_EQ(std::count(log.begin(), log.end(), Rejected("bob")), 5);
  // A right password is no failure, and locks nothing.
  EXPECT_TRUE(guard.MayExamine("carl", true, kStart + 70, &log));
  EXPECT_FALSE(guard.Record("carl", true, true, kStart + 70, &log));
}

}  // namespace
}  // namespace vex
