// How ban and kick read a name, a time and a reason.

#include "moderation/ban_arguments.h"

#include <gtest/gtest.h>

#include <string>

namespace vex {
namespace {

TEST(BanArgumentsTest, ReadsNameTimeAndReason) {
  struct Case {
    const char* arguments;
    bool timed;
    bool valid;
    const char* target;
    int minutes;
    const char* reason;
  };
  const Case kCases[] = {
      {"Bob", true, true, "Bob", 0, ""},
      {"Bob 60", true, true, "Bob", 60, ""},
      {"Bob 60 spamming links", true, true, "Bob", 60, "spamming links"},
      {"Bob spamming links  ", true, true, "Bob", 0, "spamming links"},
      {"  Bob   1   x", true, true, "Bob", 1, "x"},
      {"Bob 525600 a year", true, true, "Bob", 525'600, "a year"},
      {"Bob +5", true, true, "Bob", 5, ""},
      // A time that is no whole number of minutes from 1 to a year.
      {"Bob 0", true, false, "", 0, ""},
      {"Bob 525601", true, false, "", 0, ""},
      {"Bob -5 spam", true, false, "", 0, ""},
      {"Bob 1.5", true, false, "", 0, ""},
      {"Bob 10m", true, false, "", 0, ""},
      {"Bob 99999999999999999999", true, false, "", 0, ""},
      // Kick takes no time: a number is part of its reason.
      {"Bob 60 calm down", false, true, "Bob", 0, "60 calm down"},
      {"Bob", false, true, "Bob", 0, ""},
      {"", true, true, "", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    BanArguments parsed;
    ASSERT_EQ(ParseBanArguments(c.arguments, c.timed, &parsed), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(parsed.target, c.target);
    EXPECT_EQ(parsed.minutes, c.minutes);
    EXPECT_EQ(parsed.reason, c.reason);
  }
}

TEST(BanArgumentsTest, AReasonStaysOneLine) {
  BanArguments parsed;
  ASSERT_TRUE(ParseBanArguments("Bob 5 one\r\n/quit", true, &parsed));
  EXPECT_EQ(parsed.reason, "one/quit");
}

}  // namespace
}  // namespace vex
