// Keeping the bot in its home channel: when it looks, and how long it
// waits between tries while the server keeps it out.

#include "core/home_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vex {
namespace {

TEST(HomeChannelKeeperTest, SameChannelIgnoresCaseAndTrailingBlanks) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case kCases[] = {
      {"Main", "Main", true},
      {"Main", "mAIN", true},
      {"Main ", "Main", true},
      {"Main", "Main\t \r", true},
      {"Main", "Main Hall", false},
      {" Main", "Main", false},
      {"", "", false},
      {"  ", "", false},
      {"Main", "", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(SameChannel(c.a, c.b), c.same)
        << "[" << c.a << "] [" << c.b << "]";
  }
}

TEST(HomeChannelKeeperTest, TriesToReturnWithPausesThatDoubleUpToTenMinutes) {
  HomeChannel home;
  home.Set("Main");
  home.ScheduleCheck(100, HomeChannel::kCheckDelaySeconds);
  ASSERT_TRUE(home.CheckPlanned());
  // A second plan does not move the first.
  home.ScheduleCheck(100 + 60, HomeChannel::kCheckDelaySeconds);
  int tryNumber = 0;
  int pause = 0;
  EXPECT_FALSE(home.Look(104, "Elsewhere", &tryNumber, &pause));
  int64_t now = 105;
  std::vector<int> pauses;
  for (int i = 1; i <= 9; ++i) {
    ASSERT_TRUE(home.Look(now, "Elsewhere", &tryNumber, &pause)) << i;
    EXPECT_EQ(tryNumber, i);
    pauses.push_back(pause);
    EXPECT_FALSE(home.Look(now + pause - 1, "Elsewhere", &tryNumber, &pause));
    now += pauses.back();
  }
  EXPECT_EQ(pauses,
            (std::vector<int>{10, 20, 40, 80, 160, 320, 600, 600, 600}));
  // Home at last: nothing more planned, and the next absence starts over.
  EXPECT_FALSE(home.Look(now, "MAIN", &tryNumber, &pause));
  EXPECT_FALSE(home.CheckPlanned());
  home.ScheduleCheck(now, HomeChannel::kCheckDelaySeconds);
  ASSERT_TRUE(home.Look(now + 5, "Elsewhere", &tryNumber, &pause));
  EXPECT_EQ(tryNumber, 1);
  EXPECT_EQ(pause, 10);
}

TEST(HomeChannelKeeperTest, WithoutAHomeNothingIsPlanned) {
  for (const char* name : {"", "   "}) {
    HomeChannel home;
    home.Set(name);
    home.ScheduleCheck(100, 5);
    EXPECT_FALSE(home.CheckPlanned()) << "[" << name << "]";
  }
  HomeChannel home;
  home.Set(std::string(200, 'c'));
  EXPECT_EQ(home.homeChannel(), std::string(127, 'c'));
  EXPECT_TRUE(home.IsHome(std::string(127, 'C')));
}

}  // namespace
}  // namespace vex
