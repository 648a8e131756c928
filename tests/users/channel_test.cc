// The channel the bot is in: its name, who is there with which flags, and
// the bot's own name.

#include "users/channel.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;

// Every test starts from the same state: own name "Robo", channel "Main", and a roster of two,
// Robo at 0x02 and Ann at 0x10. The expected counts and flags below rest on it.
class ChannelTest : public ::testing::Test {
 protected:
  // Entered() empties the roster, so the users must be shown after it.
  ChannelTest() {
    channel.SetUniqueName("Robo");
    channel.Entered("Main");
    channel.UserShown("Robo", 0x02);
    channel.UserShown("Ann", 0x10);
  }

  // Must stay above channel, which is built from it: members are constructed in the order they are
  // declared.
  FakePlatform platform;
  Channel channel{platform};
};

TEST_F(ChannelTest, EnteringAChannelListsNobodyUntilTheServerShowsThem) {
  EXPECT_EQ(channel.name(), "Main");
  EXPECT_EQ(channel.roster().Count(), 2);
  channel.Entered(std::string(200, 'c'));
  EXPECT_EQ(channel.name(), std::string(127, 'c'));
  EXPECT_EQ(channel.roster().Count(), 0);
}

TEST_F(ChannelTest, AUserShownAgainKeepsHisFlagsUntilTheyChange) {
  // For a user already on the roster, UserShown leaves the flags alone: 0x00 does not replace
  // Ann's 0x10. Only FlagsChanged does.
  channel.UserShown("ann", 0x00);
  ASSERT_NE(channel.roster().Find("Ann"), nullptr);
  EXPECT_EQ(channel.roster().Find("Ann")->flags, 0x10);
  channel.FlagsChanged("Ann", 0x12);
  EXPECT_EQ(channel.roster().Find("Ann")->flags, 0x12);
}

TEST_F(ChannelTest, OperatorRightsAreTheOwnFlagsUnderTheMask) {
  struct Case {
    int32_t ownFlags;
    int32_t opFlags;
    int ops;
  };
  // The mask 6 is 0x02 | 0x04, so 0x08 & 6 is 0 and gives no rights, while 0x08 & 0x0b is 0x08 and
  // does.
  const Case kCases[] = {
      {0x02, 6, 1}, {0x04, 6, 1},    {0x10, 6, 0},
      {0x08, 6, 0}, {0x08, 0x0b, 1}, {0x00, 0x0b, 0},
  };
  for (const Case& c : kCases) {
    channel.FlagsChanged("Robo", c.ownFlags);
    EXPECT_EQ(channel.HasOps(c.opFlags) != 0, c.ops == 1)
        << std::hex << c.ownFlags << " under " << c.opFlags;
  }
}

TEST_F(ChannelTest, OnlyTheBotLeavingEmptiesTheChannel) {
  EXPECT_FALSE(channel.UserLeft("Ann"));
  EXPECT_EQ(channel.roster().Find("Ann"), nullptr);
  EXPECT_EQ(channel.name(), "Main");
  // Kicked: the server leaves the bot in no channel at all.
  EXPECT_TRUE(channel.UserLeft("ROBO"));
  EXPECT_EQ(channel.name(), "");
  EXPECT_EQ(channel.roster().Count(), 0);
}

TEST_F(ChannelTest, TheOwnNameIsComparedWithoutCaseAndNeverEmpty) {
  EXPECT_TRUE(channel.IsOwnName("robo"));
  EXPECT_FALSE(channel.IsOwnName("Robot"));
  channel.SetUniqueName(std::string(130, 'R'));
  EXPECT_EQ(channel.uniqueName(), std::string(127, 'R'));
  // An empty own name must not equal an empty name.
  channel.SetUniqueName("");
  EXPECT_FALSE(channel.IsOwnName(""));
  // Without an own name, nobody who leaves is the bot.
  EXPECT_FALSE(channel.UserLeft("Robo"));
  EXPECT_EQ(channel.name(), "Main");
}

}  // namespace
}  // namespace vex
