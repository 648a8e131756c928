/*
 * Exercises Channel by itself, with plain numbers as client ids. Remove links the members, the
 * temporary operators and the heir: it returns the client who took over the rights, or nullopt
 * when nobody did.
 */
#include "channel.h"

#include <gtest/gtest.h>

namespace sandbox {
namespace {

TEST(ChannelTest, KeepsMembersInArrivalOrderAndTheirRights) {
  Channel channel("Main");
  channel.Add(1);
  channel.Add(2);
  channel.SetTempOp(1, true);
  EXPECT_EQ(channel.members(), (std::vector<ClientId>{1, 2}));
  EXPECT_TRUE(channel.IsTempOp(1));
  EXPECT_FALSE(channel.IsTempOp(2));
  EXPECT_EQ(channel.Remove(7), std::nullopt);  // not here: nothing changes
  EXPECT_EQ(channel.Remove(1), std::nullopt);  // no heir: nobody takes over
  EXPECT_FALSE(channel.IsTempOp(2));
  channel.Add(1);
  EXPECT_FALSE(channel.IsTempOp(1));  // the rights went when he left
}

TEST(ChannelTest, HeirTakesOverOnlyFromATemporaryOperatorAndWhileHere) {
  Channel channel("Main");
  channel.Add(1);
  channel.Add(2);
  channel.Add(3);
  channel.SetTempOp(1, true);
  channel.Designate(3);
  // Client 2 holds no rights, so his leaving must neither promote client 3 nor use up the
  // designation.
  EXPECT_EQ(channel.Remove(2), std::nullopt);  // no rights to hand on
  EXPECT_EQ(channel.heir(), 3);
  // Client 1 does hold rights: they pass to 3, and the designation is cleared with them.
  EXPECT_EQ(channel.Remove(1), 3);
  EXPECT_TRUE(channel.IsTempOp(3));
  EXPECT_EQ(channel.heir(), std::nullopt);

  Channel other("Other");
  other.Add(1);
  other.Add(2);
  other.SetTempOp(1, true);
  other.Designate(2);
  other.Remove(2);  // the heir goes first
  // The designation lapsed when client 2 left; otherwise this would promote someone who is no
  // longer a member.
  EXPECT_EQ(other.Remove(1), std::nullopt);
  EXPECT_TRUE(other.empty());
}

TEST(ChannelTest, BansIgnoreCase) {
  Channel channel("Main");
  EXPECT_TRUE(channel.Ban("Lamer"));
  // The same name in another case is already banned, so nothing is added and one Unban lifts the
  // ban.
  EXPECT_FALSE(channel.Ban("LAMER"));
  EXPECT_TRUE(channel.IsBanned("lamer"));
  EXPECT_FALSE(channel.IsBanned("Lamer2"));
  EXPECT_TRUE(channel.Unban("lAmEr"));
  EXPECT_FALSE(channel.Unban("Lamer"));
  EXPECT_FALSE(channel.IsBanned("Lamer"));
}

}  // namespace
}  // namespace sandbox
