#include "channel.h"

#include <gtest/gtest.h>

namespace sandbox {
namespace {

TEST(ChannelTest, FirstMemberOfAnEmptyChannelIsOperator) {
  Channel channel("Main");
  EXPECT_TRUE(channel.Add(1));
  EXPECT_FALSE(channel.Add(2));
  EXPECT_EQ(channel.FlagsOf(1), kOperatorFlags);
  EXPECT_EQ(channel.FlagsOf(2), kUserFlags);
  EXPECT_EQ(channel.members(), (std::vector<ClientId>{1, 2}));
}

TEST(ChannelTest, HeirTakesOverOnlyWhileStillPresent) {
  Channel channel("Main");
  channel.Add(1);
  channel.Add(2);
  channel.Add(3);
  channel.Designate(3);
  EXPECT_EQ(channel.Remove(2), std::nullopt);  // not the operator
  EXPECT_EQ(channel.Remove(1), 3);
  EXPECT_TRUE(channel.IsOperator(3));
  EXPECT_EQ(channel.heir(), std::nullopt);

  Channel other("Other");
  other.Add(1);
  other.Add(2);
  other.Designate(2);
  other.Remove(2);
  EXPECT_EQ(other.Remove(1), std::nullopt);
  EXPECT_EQ(other.op(), std::nullopt);
  EXPECT_TRUE(other.empty());
}

TEST(ChannelTest, OperatorLeavingWithoutHeirLeavesNone) {
  Channel channel("Main");
  channel.Add(1);
  channel.Add(2);
  EXPECT_EQ(channel.Remove(1), std::nullopt);
  EXPECT_EQ(channel.op(), std::nullopt);
  EXPECT_EQ(channel.FlagsOf(2), kUserFlags);
  EXPECT_FALSE(channel.Add(3));  // the channel is not empty: no new operator
}

TEST(ChannelTest, BansIgnoreCase) {
  Channel channel("Main");
  EXPECT_TRUE(channel.Ban("Lamer"));
  EXPECT_FALSE(channel.Ban("LAMER"));
  EXPECT_TRUE(channel.IsBanned("lamer"));
  EXPECT_FALSE(channel.IsBanned("Lamer2"));
  EXPECT_TRUE(channel.Unban("lAmEr"));
  EXPECT_FALSE(channel.Unban("Lamer"));
  EXPECT_FALSE(channel.IsBanned("Lamer"));
}

TEST(ChannelTest, RemovingSomeoneAbsentChangesNothing) {
  Channel channel("Main");
  channel.Add(1);
  EXPECT_EQ(channel.Remove(7), std::nullopt);
  EXPECT_TRUE(channel.IsOperator(1));
  EXPECT_FALSE(channel.Contains(7));
}

}  // namespace
}  // namespace sandbox
