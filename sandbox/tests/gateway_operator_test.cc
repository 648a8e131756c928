/*
 * Checks who may kick, ban, unban and name an heir, and how those rights are won and lost. Rights
 * come from entering an empty channel, from Grant or from being the designated heir, and show as
 * flags in the 1009 lines. The order of the Enter calls matters throughout, because the first
 * client in becomes temporary operator and the later ones start with 0000. Most tests then compare
 * the lines of the acting client, the target and a bystander separately, as they often differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;

constexpr char kMayNotKick[] =
    "1019 ERROR \"You have to be at least a Channel Operator or tempOP to "
    "use this command.\"";
// A ban asks for more than a kick: a tempop may kick but gets this answer to /ban.
constexpr char kMayNotBan[] =
    "1019 ERROR \"You have to be at least a Channel Operator to use this "
    "command.\"";
// The answer to both /unban and /designate when the sender lacks the rights.
constexpr char kNotOperator[] =
    "1019 ERROR \"You are not a channel operator.\"";

// Looks for one whole line, for transcripts whose other lines do not matter to the test.
bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct RightsCase {
  const char* rights;   // Ann's, as Grant takes them
  const char* line;     // what she sends about Bob
  const char* refusal;  // null: the command works
};

class GatewayRightsCases : public ::testing::TestWithParam<RightsCase> {};

TEST_P(GatewayRightsCases, DecideWhoMayKickBanAndUnban) {
  const RightsCase& c = GetParam();
  GatewayHarness harness;
  // Somebody has to come before Ann, or she would be temporary operator by arrival.
  harness.Enter("Robo");  // the temporary operator, unless Ann is made one
  const ClientId ann = harness.Enter("Ann");
  const ClientId bob = harness.Enter("Bob");
  ASSERT_TRUE(harness.gateway().Grant("Ann", c.rights).ok());
  // Grant itself sends lines to the channel; they must be gone before Ann's answer is read.
  harness.Discard();
  harness.Send(ann, c.line);
  const Lines lines = harness.Lines(ann);
  if (c.refusal != nullptr) {
    // A refusal is the single line she gets, and Bob must not learn of the attempt.
    EXPECT_EQ(lines, Lines{c.refusal}) << c.rights << ": " << c.line;
    EXPECT_TRUE(harness.Lines(bob).empty()) << c.rights << ": " << c.line;
  } else {
    ASSERT_FALSE(lines.empty()) << c.rights << ": " << c.line;
    // Compares the start only, because the word after it depends on the command. rfind with
    // position 0 can match nowhere but at the beginning.
    EXPECT_EQ(lines[0].rfind("1018 INFO \"Bob has been ", 0), 0u)
        << c.rights << ": " << c.line << ": " << lines[0];
  }
}

// Bob is not banned when the /unban cases run, yet the answer is about rights: these are checked
// before the ban list.
INSTANTIATE_TEST_SUITE_P(
    Table, GatewayRightsCases,
    ::testing::Values(RightsCase{"admin", "/kick Bob", nullptr},
                      RightsCase{"operator", "/kick Bob", nullptr},
                      RightsCase{"tempop", "/kick Bob", nullptr},
                      RightsCase{"voice", "/kick Bob", kMayNotKick},
                      RightsCase{"none", "/kick Bob", kMayNotKick},
                      RightsCase{"admin", "/ban Bob", nullptr},
                      RightsCase{"operator", "/ban Bob", nullptr},
                      RightsCase{"tempop", "/ban Bob", kMayNotBan},
                      RightsCase{"voice", "/ban Bob", kMayNotBan},
                      RightsCase{"none", "/ban Bob", kMayNotBan},
                      RightsCase{"tempop", "/unban Bob", kNotOperator},
                      RightsCase{"none", "/unban Bob", kNotOperator}));

TEST(GatewayOperatorTest, KickedUserIsInNoChannelAndHisTalkGoesNowhere) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  const ClientId bob = harness.Enter("Bob");
  harness.Send(ann, "/kick Robo");
  EXPECT_EQ(harness.Lines(ann), Lines{kMayNotKick});
  // The name is matched without regard to case and shown as Ann; everything behind it is the
  // reason.
  harness.Send(robo, "/kick ann too loud");
  const Lines seen{"1018 INFO \"Ann has been kicked by Robo (too loud).\"",
                   "1003 LEAVE Ann 0000"};
  EXPECT_EQ(harness.Lines(ann), seen);  // and no 1007
  EXPECT_EQ(harness.Lines(robo), seen);
  EXPECT_EQ(harness.Lines(bob), seen);
  EXPECT_TRUE(
      Contains(harness.Transcript(), "[Main] Robo kicked Ann (too loud)"));
  // A kick leaves her in no channel at all, and she gets no channel line that says so.
  EXPECT_EQ(harness.gateway().ChannelOfClient("Ann"), std::nullopt);

  // Both lines vanish without an answer. A client in the lobby or in the void would at least read
  // that no one hears her.
  harness.Send(ann, "let me in");
  harness.Send(ann, "/me knocks");
  EXPECT_TRUE(harness.Lines(ann).empty());
  EXPECT_TRUE(harness.Lines(robo).empty());
  // A kick is no ban: she may come back.
  harness.Send(ann, "/join Main");
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1002 JOIN Ann 0000 [CHAT]", "1009 USER Ann 0000",
                   "1009 USER Ann 0000"}));
}

TEST(GatewayOperatorTest, KickWithoutReasonAndKickMistakes) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  harness.Enter("Ann");
  harness.Enter("Eve", "Other");
  // Eve is in another channel and Nobody does not exist, but both get the same answer. "robo" is
  // recognized as the sender himself despite its case.
  for (const char* line :
       {"/kick", "/kick Eve", "/kick Nobody", "/kick robo", "/kick Ann"}) {
    harness.Send(robo, line);
  }
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1019 ERROR \"Usage: /kick <name> [reason]\"",
                   "1019 ERROR \"That user is not in your channel.\"",
                   "1019 ERROR \"That user is not in your channel.\"",
                   "1019 ERROR \"You cannot kick yourself.\"",
                   "1018 INFO \"Ann has been kicked by Robo.\"",
                   "1003 LEAVE Ann 0000"}));
}

TEST(GatewayOperatorTest, BannedUserGoesToTheVoidAndIsKeptOutUntilUnbanned) {
  GatewayHarness harness;
  const ClientId owner = harness.Enter("Owner");
  // Being first in gives Owner temporary rights only, which are not enough to ban.
  ASSERT_TRUE(harness.gateway().Grant("Owner", "admin").ok());
  const ClientId lamer = harness.Enter("Lamer");
  harness.Discard();
  harness.Send(owner, "/ban Lamer");
  // Where a kicked user reads his own leave line, a banned one reads the channel line for the void
  // instead.
  EXPECT_EQ(harness.Lines(lamer),
            (Lines{"1018 INFO \"Lamer has been banned by Owner.\"",
                   "1007 CHANNEL \"The Void\""}));
  EXPECT_EQ(harness.Lines(owner),
            (Lines{"1018 INFO \"Lamer has been banned by Owner.\"",
                   "1003 LEAVE Lamer 0000"}));
  EXPECT_TRUE(Contains(harness.Transcript(), "[Main] Owner banned Lamer"));

  // Nobody hears him in the void.
  harness.Send(lamer, "hello?");
  EXPECT_EQ(harness.Lines(lamer), Lines{"1018 INFO \"No one hears you.\""});
  // A refused join gives the error and then the void's channel line again, although he is there
  // already. Nobody in Main is told of the attempt.
  harness.Send(lamer, "/join main");
  EXPECT_EQ(harness.Lines(lamer),
            (Lines{"1019 ERROR \"You are banned from that channel.\"",
                   "1007 CHANNEL \"The Void\""}));
  EXPECT_TRUE(harness.Lines(owner).empty());

  harness.Send(owner, "/ban lamer");
  // The reply repeats the name as typed here, so LAMER is expected and not Lamer.
  harness.Send(owner, "/unban LAMER");
  EXPECT_EQ(harness.Lines(owner),
            (Lines{"1019 ERROR \"That user is already banned.\"",
                   "1018 INFO \"LAMER has been unbanned by Owner.\""}));
  // Owner is now told of an ordinary join, which shows that the ban is gone and not merely hidden.
  harness.Send(lamer, "/join Main");
  const Lines lines = harness.Lines(owner);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "1002 JOIN Lamer 0000 [CHAT]");
}

TEST(GatewayOperatorTest, BanOfSomeoneAbsentBlocksHisLaterJoin) {
  GatewayHarness harness;
  const ClientId owner = harness.Enter("Owner");
  ASSERT_TRUE(harness.gateway().Grant("Owner", "operator").ok());
  harness.Discard();
  // No client called Lamer has connected yet; the ban is kept by name and takes effect when he
  // tries to join.
  harness.Send(owner, "/ban Lamer spamming");
  EXPECT_EQ(harness.Lines(owner),
            Lines{"1018 INFO \"Lamer has been banned by Owner (spamming).\""});
  const ClientId lamer = harness.LogIn("Lamer");
  // He comes from the lobby, so being refused moves him: he ends up in the void and not back where
  // he was.
  harness.Send(lamer, "/join Main");
  EXPECT_EQ(harness.Lines(lamer),
            (Lines{"1019 ERROR \"You are banned from that channel.\"",
                   "1007 CHANNEL \"The Void\""}));
  // The void does not count as a channel here, so the lookup gives the same result as for a kicked
  // user.
  EXPECT_EQ(harness.gateway().ChannelOfClient("Lamer"), std::nullopt);
  EXPECT_TRUE(Contains(harness.Transcript(),
                       "[Main] Lamer was refused: You are banned from that "
                       "channel."));
}

TEST(GatewayOperatorTest, TemporaryOperatorRightsAreNotPassedOn) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.gateway().Disconnect(robo);
  // Nothing but the leave line arrives: no notice and no new flags for Ann, though she is now
  // alone in the channel.
  EXPECT_EQ(harness.Lines(ann), Lines{"1003 LEAVE Robo 0002"});
  // She names herself, yet the answer is about missing rights, so those are checked before the
  // target.
  harness.Send(ann, "/kick Ann");
  EXPECT_EQ(harness.Lines(ann), Lines{kMayNotKick});
}

TEST(GatewayOperatorTest, RejoinAloneMakesHimTemporaryOperatorAgain) {
  GatewayHarness harness;
  const ClientId ann = harness.Enter("Ann");  // Ann came first
  const ClientId robo = harness.Enter("Robo");
  // Robo is now alone but still has 0000, because rights are given on entering and not on being
  // left behind.
  harness.gateway().Disconnect(ann);
  harness.Discard();
  harness.Send(robo, "/rejoin");
  // Leaving empties the channel, so he comes back as its first user: shown with 0000 at first,
  // then raised to 0002.
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1007 CHANNEL \"Main\"",
                   "1018 INFO \"you are now tempOP for this channel\"",
                   "1009 USER Robo 0000", "1001 USER Robo 0000 [CHAT]",
                   "1009 USER Robo 0002", "1009 USER Robo 0002"}));
}

TEST(GatewayOperatorTest, RejoinWithOthersPresentLosesTheRights) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Send(robo, "/rejoin");
  // Ann keeps the channel from being empty, so Robo returns as an ordinary joiner. He is listed
  // with his old 0002 until the two 1009 lines set him to 0000.
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1007 CHANNEL \"Main\"", "1001 USER Robo 0002 [CHAT]",
                   "1001 USER Ann 0000 [CHAT]", "1009 USER Robo 0000",
                   "1009 USER Robo 0000"}));
  EXPECT_EQ(harness.Lines(ann),
            (Lines{"1003 LEAVE Robo 0002", "1002 JOIN Robo 0002 [CHAT]",
                   "1009 USER Robo 0000", "1009 USER Robo 0000"}));
  harness.Send(robo, "/kick Ann");
  EXPECT_EQ(harness.Lines(robo), Lines{kMayNotKick});
}

TEST(GatewayOperatorTest, CommandsInNoChannelAreRefused) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Send(robo, "/kick Ann");
  harness.Discard();
  // Ann was just kicked. All three commands fail on the missing channel, before rights or target
  // are looked at.
  for (const char* line : {"/rejoin", "/kick Robo", "/ban Robo"}) {
    harness.Send(ann, line);
  }
  EXPECT_EQ(harness.Lines(ann),
            Lines(3, "1019 ERROR \"You are not in a channel.\""));
}

TEST(GatewayOperatorTest, GrantTellsTheChannelAndGivesOrTakesRights) {
  GatewayHarness harness;
  const ClientId ann = harness.Enter("Ann");
  const ClientId robo = harness.Enter("Robo");
  ASSERT_TRUE(harness.gateway().Grant("Robo", "tempop").ok());
  // Only the user who gains the rights reads the notice; Ann gets just the two flag lines.
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1018 INFO \"you are now tempOP for this channel\"",
                   "1009 USER Robo 0002", "1009 USER Robo 0002"}));
  EXPECT_EQ(harness.Lines(ann),
            (Lines{"1009 USER Robo 0002", "1009 USER Robo 0002"}));
  ASSERT_TRUE(harness.gateway().Grant("Ann", "none").ok());
  // Taking rights away shows in the flags alone, without a notice to the others.
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1009 USER Ann 0000", "1009 USER Ann 0000"}));
  harness.Send(ann, "/kick Robo");
  // Ann has not read the lines from the second Grant, so the refusal is the last one in her buffer
  // and not the only one.
  EXPECT_EQ(harness.Lines(ann).back(), kMayNotKick);
  // An unknown user and an unknown rights word both make Grant fail.
  EXPECT_FALSE(harness.gateway().Grant("Nobody", "admin").ok());
  EXPECT_FALSE(harness.gateway().Grant("Robo", "king").ok());
}

TEST(GatewayOperatorTest, DesignatedHeirTakesOverWhenTheOptionIsOn) {
  GatewaySettings settings = testing::WithoutFloodLimit();
  // Off by default, and then /designate is answered as an unknown command.
  settings.designate = true;
  GatewayHarness harness(Accounts(), std::move(settings));
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  const ClientId bob = harness.Enter("Bob");
  harness.Send(ann, "/designate Bob");
  EXPECT_EQ(harness.Lines(ann), Lines{kNotOperator});
  harness.Send(robo, "/designate bob");
  // Robo typed "bob", but the answer has the name as Bob logged in with it.
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1018 INFO \"Bob is your new designated heir.\""});
  EXPECT_TRUE(
      Contains(harness.Transcript(), "[Main] Robo designated Bob as heir"));

  harness.gateway().Disconnect(robo);
  // Ann's buffer was emptied before the designation, so she was not told of it; she learns who the
  // heir is when the flags change.
  EXPECT_EQ(harness.Lines(ann),
            (Lines{"1003 LEAVE Robo 0002", "1009 USER Bob 0002",
                   "1009 USER Bob 0002"}));
  // Bob has read nothing since he entered, and his first line is the leave: he was not told that
  // he was the heir. The notice to him comes between the leave line and the new flags.
  EXPECT_EQ(harness.Lines(bob),
            (Lines{"1003 LEAVE Robo 0002",
                   "1018 INFO \"you are now tempOP for this channel\"",
                   "1009 USER Bob 0002", "1009 USER Bob 0002"}));
}

}  // namespace
}  // namespace sandbox
