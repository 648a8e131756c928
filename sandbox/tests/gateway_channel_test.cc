#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;

TEST(GatewayChannelTest, FirstUserSeesHimselfAndGetsOperatorFlags) {
  GatewayHarness harness;
  const ClientId robo = harness.LogIn("Robo");
  harness.Transcript();
  harness.Send(robo, "/join Main\r");
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1007 CHANNEL \"Main\"", "1001 USER Robo 0010 [CHAT]",
                   "1009 USER Robo 0012"}));
  EXPECT_EQ(
      harness.Transcript(),
      (Lines{"[Main] Robo joined", "[Main] Robo is now channel operator"}));
}

TEST(GatewayChannelTest, NewcomerSeesEveryoneInJoinOrderAndOthersSeeHimJoin) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  const ClientId bob = harness.LogIn("Bob");
  harness.Send(bob, "/join Main");
  EXPECT_EQ(harness.Lines(bob),
            (Lines{"1007 CHANNEL \"Main\"", "1001 USER Robo 0012 [CHAT]",
                   "1001 USER Ann 0010 [CHAT]", "1001 USER Bob 0010 [CHAT]"}));
  EXPECT_EQ(harness.Lines(robo), Lines{"1002 JOIN Bob 0010 [CHAT]"});
  EXPECT_EQ(harness.Lines(ann), Lines{"1002 JOIN Bob 0010 [CHAT]"});
}

TEST(GatewayChannelTest, ChannelNamesIgnoreCaseAndKeepTheFirstSpelling) {
  GatewayHarness harness;
  harness.Enter("Robo", "Clan Vex");
  const ClientId ann = harness.LogIn("Ann");
  harness.Send(ann, "/join  clan VEX ");
  EXPECT_EQ(harness.Lines(ann),
            (Lines{"1007 CHANNEL \"Clan Vex\"", "1001 USER Robo 0012 [CHAT]",
                   "1001 USER Ann 0010 [CHAT]"}));
}

TEST(GatewayChannelTest, TalkGoesToTheOthersOnlyWithQuotesUnescaped) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  const ClientId elsewhere = harness.Enter("Eve", "Other");
  harness.Send(ann, "hi \"Robo\" there\r");
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1005 TALK Ann 0010 \"hi \"Robo\" there\""});
  EXPECT_TRUE(harness.Lines(ann).empty());
  EXPECT_TRUE(harness.Lines(elsewhere).empty());

  harness.Send(robo, "Yo!");
  EXPECT_EQ(harness.Lines(ann), Lines{"1005 TALK Robo 0012 \"Yo!\""});
  EXPECT_EQ(harness.Transcript(),
            (Lines{"[Main] <Ann> hi \"Robo\" there", "[Main] <Robo> Yo!"}));
}

TEST(GatewayChannelTest, EmotesReachEveryoneIncludingTheEmoter) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Send(robo, "/me Hugs Ann.");
  const Lines expected{"1023 EMOTE Robo 0012 \"Hugs Ann.\""};
  EXPECT_EQ(harness.Lines(robo), expected);
  EXPECT_EQ(harness.Lines(ann), expected);
  harness.Send(ann, "/emote waves");
  EXPECT_EQ(harness.Lines(robo), Lines{"1023 EMOTE Ann 0010 \"waves\""});
  EXPECT_EQ(harness.Transcript(),
            (Lines{"[Main] * Robo Hugs Ann.", "[Main] * Ann waves"}));
}

struct LeaveCase {
  const char* description;
  const char* line;  // what Ann sends; null: her connection goes away
};

class GatewayLeaveCases : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(GatewayLeaveCases, TheOthersSeeALeaveLine) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  if (GetParam().line != nullptr) {
    harness.Send(ann, GetParam().line);
  } else {
    harness.gateway().Disconnect(ann);
  }
  const Lines lines = harness.Lines(robo);
  ASSERT_FALSE(lines.empty()) << GetParam().description;
  EXPECT_EQ(lines[0], "1003 LEAVE Ann 0010") << GetParam().description;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayLeaveCases,
    ::testing::Values(LeaveCase{"joining another channel", "/join Other"},
                      LeaveCase{"rejoining", "/rejoin"},
                      LeaveCase{"disconnecting", nullptr}));

TEST(GatewayChannelTest, RejoinLeavesAndEntersTheSameChannel) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Send(ann, "/rejoin");
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1003 LEAVE Ann 0010", "1002 JOIN Ann 0010 [CHAT]"}));
  EXPECT_EQ(harness.Lines(ann),
            (Lines{"1007 CHANNEL \"Main\"", "1001 USER Robo 0012 [CHAT]",
                   "1001 USER Ann 0010 [CHAT]"}));
}

TEST(GatewayChannelTest, MovingToAnotherChannelLeavesTheOldOneBehind) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Send(ann, "/join Other");
  EXPECT_EQ(harness.Lines(ann),
            (Lines{"1007 CHANNEL \"Other\"", "1001 USER Ann 0010 [CHAT]",
                   "1009 USER Ann 0012"}));
  harness.Lines(robo);
  harness.Send(ann, "anyone?");
  EXPECT_TRUE(harness.Lines(robo).empty());
  EXPECT_EQ(harness.gateway().ChannelOfClient("ann"), "Other");
}

struct RefusalCase {
  const char* description;
  bool joined;  // in Main before sending the line
  const char* line;
  const char* expected;
};

class GatewayRefusalCases : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GatewayRefusalCases, AnswersWithOneLine) {
  const RefusalCase& c = GetParam();
  GatewayHarness harness;
  const ClientId ann = c.joined ? harness.Enter("Ann") : harness.LogIn("Ann");
  harness.Send(ann, c.line);
  EXPECT_EQ(harness.Lines(ann), Lines{c.expected}) << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayRefusalCases,
    ::testing::Values(
        RefusalCase{"talk before any join", false, "hello",
                    "1019 ERROR \"You are not in a channel.\""},
        RefusalCase{"emote before any join", false, "/me waves",
                    "1019 ERROR \"You are not in a channel.\""},
        RefusalCase{"rejoin before any join", false, "/rejoin",
                    "1019 ERROR \"You are not in a channel.\""},
        RefusalCase{"join without a channel", false, "/join   ",
                    "1019 ERROR \"Usage: /join <channel>\""},
        RefusalCase{"join of a channel name with a quote", false, "/join a\"b",
                    "1019 ERROR \"Invalid channel name.\""},
        RefusalCase{"join of the channel he is in", true, "/join MAIN",
                    "1018 INFO \"You are already in channel Main.\""},
        RefusalCase{"emote without text", true, "/me   ",
                    "1019 ERROR \"Usage: /me <text>\""},
        RefusalCase{"unknown command", true, "/dance wildly",
                    "1019 ERROR \"That is not a valid command.\""},
        RefusalCase{"a slash alone", true, "/",
                    "1019 ERROR \"That is not a valid command.\""}));

TEST(GatewayChannelTest, CommandWordsIgnoreCase) {
  GatewayHarness harness;
  const ClientId ann = harness.LogIn("Ann");
  harness.Send(ann, "/JOIN Main");
  const Lines lines = harness.Lines(ann);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "1007 CHANNEL \"Main\"");
}

}  // namespace
}  // namespace sandbox
