#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct DeniedCase {
  const char* line;
  bool joined;  // Ann is in Main (without rights) rather than nowhere
  const char* expected;
};

class GatewayDeniedCases : public ::testing::TestWithParam<DeniedCase> {};

TEST_P(GatewayDeniedCases, OnlyTheOperatorMayModerate) {
  const DeniedCase& c = GetParam();
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = c.joined ? harness.Enter("Ann") : harness.LogIn("Ann");
  harness.Send(ann, c.line);
  EXPECT_EQ(harness.Lines(ann), Lines{c.expected}) << c.line;
  EXPECT_TRUE(harness.Lines(robo).empty()) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayDeniedCases,
    ::testing::Values(
        DeniedCase{"/kick Robo", true,
                   "1019 ERROR \"You are not a channel operator.\""},
        DeniedCase{"/ban Robo", true,
                   "1019 ERROR \"You are not a channel operator.\""},
        DeniedCase{"/unban Lamer", true,
                   "1019 ERROR \"You are not a channel operator.\""},
        DeniedCase{"/designate Robo", true,
                   "1019 ERROR \"You are not a channel operator.\""},
        DeniedCase{"/kick Robo", false,
                   "1019 ERROR \"You are not in a channel.\""},
        DeniedCase{"/ban Robo", false,
                   "1019 ERROR \"You are not in a channel.\""},
        DeniedCase{"/kick", true,
                   "1019 ERROR \"Usage: /kick <name> [reason]\""},
        DeniedCase{"/ban", true, "1019 ERROR \"Usage: /ban <name> [reason]\""},
        DeniedCase{"/unban", true, "1019 ERROR \"Usage: /unban <name>\""},
        DeniedCase{"/designate", true,
                   "1019 ERROR \"Usage: /designate <name>\""}));

struct OperatorMistakeCase {
  const char* line;
  const char* expected;
};

class GatewayOperatorMistakeCases
    : public ::testing::TestWithParam<OperatorMistakeCase> {};

TEST_P(GatewayOperatorMistakeCases, AnswersTheOperatorWithAnError) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  harness.Enter("Ann");
  harness.Enter("Eve", "Other");
  harness.Send(robo, GetParam().line);
  EXPECT_EQ(harness.Lines(robo), Lines{GetParam().expected}) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayOperatorMistakeCases,
    ::testing::Values(
        OperatorMistakeCase{"/kick Eve",
                            "1019 ERROR \"That user is not in your channel.\""},
        OperatorMistakeCase{"/kick Nobody",
                            "1019 ERROR \"That user is not in your channel.\""},
        OperatorMistakeCase{"/kick robo",
                            "1019 ERROR \"You cannot kick yourself.\""},
        OperatorMistakeCase{"/ban ROBO",
                            "1019 ERROR \"You cannot ban yourself.\""},
        OperatorMistakeCase{"/unban Ann",
                            "1019 ERROR \"That user is not banned.\""},
        OperatorMistakeCase{"/designate Eve",
                            "1019 ERROR \"That user is not in your channel.\""},
        OperatorMistakeCase{"/designate Robo",
                            "1019 ERROR \"You cannot designate yourself.\""}));

TEST(GatewayOperatorTest, KickSendsTheUserToTheVoid) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  const ClientId bob = harness.Enter("Bob");
  harness.Send(robo, "/kick ann");
  EXPECT_EQ(harness.Lines(ann),
            (Lines{"1018 INFO \"Robo kicked you out of the channel.\"",
                   "1007 CHANNEL \"The Void\"", "1001 USER Ann 0010 [CHAT]"}));
  const Lines seen{"1018 INFO \"Ann was kicked out of the channel by Robo.\"",
                   "1003 LEAVE Ann 0010"};
  EXPECT_EQ(harness.Lines(robo), seen);
  EXPECT_EQ(harness.Lines(bob), seen);
  EXPECT_TRUE(Contains(harness.Transcript(), "[Main] Robo kicked Ann"));

  // Nobody hears her in the void, but a kick is no ban: she may come back.
  harness.Send(ann, "let me in");
  EXPECT_EQ(harness.Lines(ann),
            Lines{"1019 ERROR \"Nobody hears you in the void.\""});
  EXPECT_TRUE(harness.Lines(robo).empty());
  harness.Send(ann, "/join Main");
  EXPECT_EQ(harness.Lines(robo), Lines{"1002 JOIN Ann 0010 [CHAT]"});
}

TEST(GatewayOperatorTest, KickReasonIsShown) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Send(robo, "/kick Ann too loud");
  const Lines lines = harness.Lines(ann);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "1018 INFO \"Robo kicked you out of the channel (too loud).\"");
  EXPECT_TRUE(
      Contains(harness.Transcript(), "[Main] Robo kicked Ann (too loud)"));
}

TEST(GatewayOperatorTest, BanRemovesTheUserAndKeepsHimOutUntilUnbanned) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId lamer = harness.Enter("Lamer");
  harness.Send(robo, "/ban Lamer");
  EXPECT_EQ(
      harness.Lines(lamer),
      (Lines{"1018 INFO \"Robo banned you from the channel.\"",
             "1007 CHANNEL \"The Void\"", "1001 USER Lamer 0010 [CHAT]"}));
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1018 INFO \"Lamer was banned by Robo.\"",
                   "1003 LEAVE Lamer 0010"}));
  EXPECT_TRUE(Contains(harness.Transcript(), "[Main] Robo banned Lamer"));

  harness.Send(lamer, "/join main");
  EXPECT_EQ(harness.Lines(lamer),
            Lines{"1019 ERROR \"You are banned from that channel.\""});
  EXPECT_TRUE(harness.Lines(robo).empty());
  harness.Send(robo, "/ban lamer");
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1019 ERROR \"That user is already banned.\""});

  harness.Send(robo, "/unban LAMER");
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1018 INFO \"LAMER was unbanned by Robo.\""});
  EXPECT_TRUE(Contains(harness.Transcript(), "[Main] Robo unbanned LAMER"));
  harness.Send(lamer, "/join Main");
  EXPECT_EQ(harness.Lines(robo), Lines{"1002 JOIN Lamer 0010 [CHAT]"});
}

TEST(GatewayOperatorTest, BanOfSomeoneAbsentBlocksHisLaterJoin) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  harness.Send(robo, "/ban Lamer spamming");
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1018 INFO \"Lamer was banned by Robo (spamming).\""});
  const ClientId lamer = harness.LogIn("Lamer");
  harness.Send(lamer, "/join Main");
  EXPECT_EQ(harness.Lines(lamer),
            Lines{"1019 ERROR \"You are banned from that channel.\""});
  EXPECT_EQ(harness.gateway().ChannelOfClient("Lamer"), std::nullopt);
  EXPECT_TRUE(
      Contains(harness.Transcript(), "[Main] Lamer was refused: banned"));
}

TEST(GatewayOperatorTest, DesignatedHeirTakesOverWhenTheOperatorLeaves) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  const ClientId bob = harness.Enter("Bob");
  harness.Send(robo, "/designate bob");
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1018 INFO \"Bob is your new designated heir.\""});
  EXPECT_TRUE(harness.Lines(bob).empty());
  EXPECT_TRUE(
      Contains(harness.Transcript(), "[Main] Robo designated Bob as heir"));

  harness.gateway().Disconnect(robo);
  const Lines seen{"1003 LEAVE Robo 0012", "1009 USER Bob 0012"};
  EXPECT_EQ(harness.Lines(ann), seen);
  EXPECT_EQ(harness.Lines(bob), seen);
  harness.Send(bob, "/kick Ann");
  const Lines kicked = harness.Lines(ann);
  ASSERT_EQ(kicked.size(), 3u);
  EXPECT_EQ(kicked[1], "1007 CHANNEL \"The Void\"");
}

TEST(GatewayOperatorTest, OperatorLeavingWithoutHeirLeavesNoOperator) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  const ClientId bob = harness.Enter("Bob");
  harness.Send(robo, "/designate Bob");
  harness.gateway().Disconnect(bob);  // the heir goes first
  harness.Discard();
  harness.gateway().Disconnect(robo);
  EXPECT_EQ(harness.Lines(ann), Lines{"1003 LEAVE Robo 0012"});
  harness.Send(ann, "/kick Ann");
  EXPECT_EQ(harness.Lines(ann),
            Lines{"1019 ERROR \"You are not a channel operator.\""});

  const ClientId carl = harness.LogIn("Carl");
  harness.Send(carl, "/join Main");
  EXPECT_EQ(harness.Lines(carl),
            (Lines{"1007 CHANNEL \"Main\"", "1001 USER Ann 0010 [CHAT]",
                   "1001 USER Carl 0010 [CHAT]"}));
}

TEST(GatewayOperatorTest, RejoiningAnEmptyChannelGivesOperatorRightsBack) {
  GatewayHarness harness;
  const ClientId ann = harness.Enter("Ann");  // Ann came first: operator
  const ClientId robo = harness.Enter("Robo");
  harness.gateway().Disconnect(ann);
  EXPECT_EQ(harness.Lines(robo), Lines{"1003 LEAVE Ann 0012"});
  harness.Send(robo, "/rejoin");
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1007 CHANNEL \"Main\"", "1001 USER Robo 0010 [CHAT]",
                   "1009 USER Robo 0012"}));
}

TEST(GatewayOperatorTest, RejoiningAChannelWithOthersGivesNoRights) {
  GatewayHarness harness;
  const ClientId ann = harness.Enter("Ann");
  const ClientId robo = harness.Enter("Robo");
  harness.Send(robo, "/rejoin");
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1007 CHANNEL \"Main\"", "1001 USER Ann 0012 [CHAT]",
                   "1001 USER Robo 0010 [CHAT]"}));
  EXPECT_EQ(harness.Lines(ann),
            (Lines{"1003 LEAVE Robo 0010", "1002 JOIN Robo 0010 [CHAT]"}));
}

TEST(GatewayOperatorTest, OperatorRejoiningHandsRightsToHisHeir) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Send(robo, "/designate Ann");
  harness.Discard();
  harness.Send(robo, "/rejoin");
  EXPECT_EQ(harness.Lines(ann),
            (Lines{"1003 LEAVE Robo 0012", "1009 USER Ann 0012",
                   "1002 JOIN Robo 0010 [CHAT]"}));
}

}  // namespace
}  // namespace sandbox
