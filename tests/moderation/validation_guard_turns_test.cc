// Names taking turns at guessing the access password: a guesser makes as
// many names as he likes, so between them the names not vouched for get a
// few wrong passwords examined a minute, and no lock-out ends early however
// many names come after it; names vouched for keep their turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "moderation/validation_guard.h"
#include "support/validation_requests.h"

namespace vex {
namespace {

using ::vex::testing::kAccepted;
using ::vex::testing::kIgnored;
using ::vex::testing::kRejected;
using ::vex::testing::LockedOut;
using ::vex::testing::Outcome;
using ::vex::testing::PlayCases;
using ::vex::testing::Rejected;
using ::vex::testing::Try;

constexpr int64_t kStart = ::vex::testing::kGuardStart;
constexpr bool kVouched = true;

TEST(ValidationGuardTurnsTest, NamesShareAFewWrongPasswordsAMinute) {
  PlayCases({
      {"five wrong passwords a minute between all names, a right one costing "
       "nothing; past them even a right one is refused unread until the "
       "oldest is a minute old",
       {{0, "a", false, kRejected},
        {1, "b", false, kRejected},
        {2, "c", true, kAccepted},
        {3, "d", false, kRejected},
        {4, "e", false, kRejected},
        {5, "f", false, kRejected},
        {6, "g", false, kIgnored},
        {7, "h", true, kIgnored},
        {59, "a", true, kIgnored},
        {60, "h", true, kAccepted},
        {61, "g", false, kRejected},
        {62, "i", false, kRejected},
        {62, "j", true, kIgnored}},
       {Rejected("a"), Rejected("b"), Rejected("d"),
        "5 further rejected validation requests not logged", Rejected("g"),
        Rejected("i"), Rejected("j")}},
      {"a name vouched for is examined past the bound, costs the others "
       "nothing, and is locked out by its own wrong passwords",
       {{0, "a", false, kRejected},
        {1, "b", false, kRejected},
        {2, "c", false, kRejected},
        {3, "d", false, kRejected},
        {4, "Ann", false, kRejected, kVouched},
        {5, "Ann", false, kRejected, kVouched},
        {6, "Ann", false, kRejected, kVouched},
        {7, "e", false, kRejected},
        {8, "f", false, kIgnored},
        {9, "Bob", true, kAccepted, kVouched},
        {10, "Ann", true, kIgnored, kVouched},
        {6 + 599, "Ann", true, kIgnored, kVouched},
        {6 + 600, "Ann", true, kAccepted, kVouched}},
       {Rejected("a"), Rejected("b"), Rejected("c"), LockedOut("Ann", 10),
        "7 further rejected validation requests not logged", Rejected("Ann")}},
      {"a name that validated is vouched for from then on, whatever its case",
       {{0, "Ann", true, kAccepted},
        {1, "a", false, kRejected},
        {2, "b", false, kRejected},
        {3, "c", false, kRejected},
        {4, "d", false, kRejected},
        {5, "e", false, kRejected},
        {6, "ANN", true, kAccepted},
        {7, "Bob", true, kIgnored},
        {8, "ann", false, kRejected},
        {9, "Ann", true, kAccepted},
        {61, "x", false, kRejected}},
       {Rejected("a"), Rejected("b"), Rejected("c"),
        "4 further rejected validation requests not logged", Rejected("x")}},
  });
}

// The fault this guards against: names taking turns locked every name the
// guard kept, it forgot the lock-out that ended first, and that name's
// right password was accepted at once.
TEST(ValidationGuardTurnsTest, ALockOutHoldsHoweverManyNamesComeAfter) {
  constexpr int kNames = 10'000;
  struct Case {
    const char* what;
    bool vouched;
    bool inARow;  // three guesses by each name, or names taking turns
    int examined;
  };
  const Case kCases[] = {
      // Two besides the locked name's three.
      {"names not vouched for, taking turns", false, false, 2},
      // Each is examined and locked out: the table fills with lock-outs.
      {"names vouched for, three guesses each", true, true, 3 * kNames},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ValidationGuard guard;
    std::vector<std::string> log;
    for (int64_t i = 0; i < 3; ++i) {
      Try(guard, "Locked", false, kStart + i, &log);
    }
    ASSERT_EQ(log.back(), LockedOut("Locked", 10));
    // A thousand guesses a second, so that each name's three fall within a
    // minute; the locked name's right password between the thousands.
    int examined = 0;
    for (int i = 0; i < 3 * kNames; ++i) {
      const int64_t now = kStart + 10 + i / 1000;
      const int n = c.inARow ? i / 3 : i % kNames;
      examined += Try(guard, "Guesser" + std::to_string(n), false, now, &log,
                      c.vouched) != kIgnored;
      if (i % 1000 == 999) {
        ASSERT_EQ(Try(guard, "Locked", true, now, &log), kIgnored) << i;
      }
    }
    EXPECT_EQ(examined, c.examined);
    if (c.vouched) {
      EXPECT_GT(guard.NameCount(), ValidationGuard::kMostNames);
    }
    EXPECT_EQ(Try(guard, "Locked", true, kStart + 2 + 599, &log), kIgnored);
    EXPECT_EQ(Try(guard, "Locked", true, kStart + 2 + 600, &log), kAccepted);
    // The records kept past the bound go once their lock-outs are over.
    Try(guard, "Later", false, kStart + 2 * 3600, &log);
    EXPECT_LE(guard.NameCount(), ValidationGuard::kMostNames);
  }
}

// 4097 names taking turns for ten minutes, a hundred guesses a second, with
// right passwords from names nobody vouches for mixed in.
TEST(ValidationGuardTurnsTest, NamesTakingTurnsGetFiveExaminedAMinute) {
  constexpr int kNames = 4097;
  constexpr int kPerSecond = 100;
  constexpr int kGuesses = 600 * kPerSecond;
  ValidationGuard guard;
  std::vector<std::string> log;
  // Before the flood: a name validates.
  ASSERT_EQ(Try(guard, "Ann", true, kStart - 1, &log), kAccepted);
  std::vector<int64_t> examinedAt;
  int lateRightOnes = 0;
  for (int i = 0; i < kGuesses; ++i) {
    const int64_t at = kStart + i / kPerSecond;
    const bool right = i % 1000 == 777;
    const std::string name =
        right ? "Late" + std::to_string(i) : "G" + std::to_string(i % kNames);
    const Outcome outcome = Try(guard, name, right, at, &log);
    if (outcome != kIgnored) examinedAt.push_back(at);
    if (right) lateRightOnes += outcome == kAccepted;
    if (i == kGuesses / 2 + 50) {
      // Midway: names vouched for, by the caller or by their validation,
      // are examined and validate; one nobody vouches for does not.
      EXPECT_EQ(Try(guard, "Ann", true, at, &log), kAccepted);
      EXPECT_EQ(Try(guard, "Owner", true, at, &log, kVouched), kAccepted);
      EXPECT_EQ(Try(guard, "Boss", true, at, &log), kIgnored);
    }
  }
  EXPECT_EQ(lateRightOnes, 0);
  for (size_t i = 0; i + 5 < examinedAt.size(); ++i) {
    EXPECT_GE(examinedAt[i + 5] - examinedAt[i], 60) << "guess " << i;
  }
  // Five in each minute, no more, and the bound never stops examining for
  // good.
  EXPECT_EQ(examinedAt.size(), 50u);
  // Nobody got three wrong passwords examined in a minute.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.starts_with("Ignoring") ||
                                   line.ends_with("lock-outs not logged");
                          }),
            0);
  // A master nobody vouches for validates once a minute has passed
  // without an examined wrong password.
  const int64_t last = kStart + (kGuesses - 1) / kPerSecond;
  EXPECT_EQ(Try(guard, "Boss", true, last, &log), kIgnored);
  EXPECT_EQ(Try(guard, "Boss", true, last + 60, &log), kAccepted);
}

TEST(ValidationGuardTurnsTest, RemembersTheLatestValidatedNames) {
  ValidationGuard guard(ValidationGuard::kMostNames, 2);
  std::vector<std::string> log;
  int64_t now = kStart;
  // "a" goes when "c" comes; "b" validates again, so "c" goes for "d".
  for (const char* name : {"a", "b", "c", "b", "d"}) {
    ASSERT_EQ(Try(guard, name, true, ++now, &log), kAccepted);
  }
  EXPECT_EQ(guard.ValidatedCount(), 2u);
  for (int i = 0; i < 5; ++i)
    Try(guard, "x" + std::to_string(i), false, ++now, &log);
  EXPECT_EQ(Try(guard, "a", true, ++now, &log), kIgnored);
  EXPECT_EQ(Try(guard, "c", true, ++now, &log), kIgnored);
  EXPECT_EQ(Try(guard, "b", true, ++now, &log), kAccepted);
  EXPECT_EQ(Try(guard, "d", true, ++now, &log), kAccepted);
}

// A million names, each examined (one wrong password every 12 seconds is
// within the bound), then a million that validate.
TEST(ValidationGuardTurnsTest, AMillionNamesLeaveTheGuardAsLarge) {
  constexpr int kNames = 1'000'000;
  ValidationGuard guard;
  std::vector<std::string> log;
  size_t mostNames = 0;
  int examined = 0;
  int64_t now = kStart;
  for (int i = 0; i < kNames; ++i, now += 12) {
    examined +=
        Try(guard, "n" + std::to_string(i), false, now, &log) == kRejected;
    mostNames = std::max(mostNames, guard.NameCount());
  }
  EXPECT_EQ(examined, kNames);
  EXPECT_EQ(mostNames, ValidationGuard::kMostNames);
  size_t mostValidated = 0;
  for (int i = 0; i < kNames; ++i, ++now) {
    Try(guard, "v" + std::to_string(i), true, now, &log);
    mostValidated = std::max(mostValidated, guard.ValidatedCount());
  }
  EXPECT_EQ(mostValidated, ValidationGuard::kMostValidated);
  EXPECT_LE(guard.NameCount(), ValidationGuard::kMostNames);
}

}  // namespace
}  // namespace vex
