/*
 * Checks what clients inside and outside a channel read, in exact order, when somebody joins,
 * talks, emotes or leaves. Tests place clients with LogIn, which ends in the lobby, or with Enter,
 * which joins a channel and drops all output so far; then they send lines and compare what comes
 * back. Lines and Transcript remove what they return, so a second call shows only what happened
 * since the first. The first client into an empty channel gets flags 0002, so the order of the
 * Enter calls decides who has rights.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;

TEST(GatewayChannelTest, FirstIntoAnEmptyChannelBecomesTemporaryOperator) {
  GatewayHarness harness;
  const ClientId robo = harness.LogIn("Robo");
  const ClientId ann = harness.LogIn("Ann");  // stays in the lobby
  harness.Discard();
  // The CR at the end must not become part of the channel name.
  harness.Send(robo, "/join Robots\r");
  // Robo arrives with his lobby flags 0010, which the first 1009 and the 1001 line still show. The
  // change to 0002 follows as two equal 1009 lines.
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1007 CHANNEL \"Robots\"",
                   "1018 INFO \"you are now tempOP for this channel\"",
                   "1009 USER Robo 0010", "1001 USER Robo 0010 [CHAT]",
                   "1009 USER Robo 0002", "1009 USER Robo 0002"}));
  // The leave line carries the flags he had in the lobby, not his new ones.
  EXPECT_EQ(harness.Lines(ann), Lines{"1003 LEAVE Robo 0010"});
  EXPECT_EQ(harness.Transcript(),
            (Lines{"[Robots] Robo joined",
                   "[Robots] Robo is now temporary operator"}));
}

TEST(GatewayChannelTest, JoinerSeesItselfFirstThenTheNewestAndFlagsFollow) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  // Bob is only logged in, because Enter would discard the very join lines this test compares.
  // Robo entered Main first and holds 0002, Ann came second with 0000.
  const ClientId bob = harness.LogIn("Bob");
  harness.Send(bob, "/join main");
  // After Bob himself the list runs from the newest member to the oldest, so Ann stands before
  // Robo.
  EXPECT_EQ(harness.Lines(bob),
            (Lines{"1007 CHANNEL \"Main\"", "1001 USER Bob 0010 [CHAT]",
                   "1001 USER Ann 0000 [CHAT]", "1001 USER Robo 0002 [CHAT]",
                   "1009 USER Bob 0000", "1009 USER Bob 0000"}));
  // The others see him come with his lobby flags, then the real ones.
  const Lines seen{"1002 JOIN Bob 0010 [CHAT]", "1009 USER Bob 0000",
                   "1009 USER Bob 0000"};
  EXPECT_EQ(harness.Lines(robo), seen);
  EXPECT_EQ(harness.Lines(ann), seen);
}

TEST(GatewayChannelTest, ChannelNamesIgnoreCaseAndKeepTheFirstSpelling) {
  GatewayHarness harness;
  harness.Enter("Robo", "Clan Vex");
  const ClientId ann = harness.LogIn("Ann");
  // The extra blanks around the name are dropped and its case is ignored, so this finds the
  // channel Robo created and answers with his spelling.
  harness.Send(ann, "/join  clan VEX ");
  const Lines lines = harness.Lines(ann);
  // Stops the test here on an empty answer, since lines[0] below would read past the end.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "1007 CHANNEL \"Clan Vex\"");
}

TEST(GatewayChannelTest, TalkGoesToTheOthersOnlyWithQuotesUnescaped) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  const ClientId elsewhere = harness.Enter("Eve", "Other");
  harness.Send(ann, "say \"x\" and \" y");
  // Quotes inside the text are sent as they are. A bot has to take the last quote on the line as
  // the end of the text, not the next one it meets.
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1005 TALK Ann 0000 \"say \"x\" and \" y\""});
  EXPECT_TRUE(harness.Lines(ann).empty());
  EXPECT_TRUE(harness.Lines(elsewhere).empty());

  harness.Send(robo, "Yo!");
  EXPECT_EQ(harness.Lines(ann), Lines{"1005 TALK Robo 0002 \"Yo!\""});
  // The transcript holds both lines in the order they were said, with the channel in front and
  // without flags.
  EXPECT_EQ(harness.Transcript(),
            (Lines{"[Main] <Ann> say \"x\" and \" y", "[Main] <Robo> Yo!"}));
}

TEST(GatewayChannelTest, EmotesReachEveryoneIncludingTheEmoter) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Send(robo, "/me Hugs Ann.");
  // One expected value serves both clients: unlike talk, an emote comes back to its sender in the
  // same form the others get.
  const Lines expected{"1023 EMOTE Robo 0002 \"Hugs Ann.\""};
  EXPECT_EQ(harness.Lines(robo), expected);
  EXPECT_EQ(harness.Lines(ann), expected);
  harness.Send(ann, "/emote waves");
  // Robo's own emote was read above, so only Ann's is left for him.
  EXPECT_EQ(harness.Lines(robo), Lines{"1023 EMOTE Ann 0000 \"waves\""});
  EXPECT_EQ(harness.Transcript(),
            (Lines{"[Main] * Robo Hugs Ann.", "[Main] * Ann waves"}));
}

TEST(GatewayChannelTest, TalkAloneIsAnsweredAndAnEmoteAloneComesBack) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  harness.Send(robo, "anyone?");
  harness.Send(robo, "/me looks around");
  // Talk that reaches nobody is answered with a notice. The emote needs none, as its sender reads
  // it anyway.
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1018 INFO \"No one hears you.\"",
                   "1023 EMOTE Robo 0002 \"looks around\""}));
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
  // A null line must be caught before Send, which would build a std::string from it.
  if (GetParam().line != nullptr) {
    harness.Send(ann, GetParam().line);
  } else {
    harness.gateway().Disconnect(ann);
  }
  // Only the first line is compared, because the cases differ in what follows: after /rejoin Ann
  // comes back and Robo reads her join as well.
  const Lines lines = harness.Lines(robo);
  ASSERT_FALSE(lines.empty()) << GetParam().description;
  EXPECT_EQ(lines[0], "1003 LEAVE Ann 0000") << GetParam().description;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayLeaveCases,
    ::testing::Values(LeaveCase{"joining another channel", "/join Other"},
                      LeaveCase{"rejoining", "/rejoin"},
                      LeaveCase{"disconnecting", nullptr}));

TEST(GatewayChannelTest, MovingToAnotherChannelLeavesTheOldOneBehind) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  // Other is empty, so Ann becomes temporary operator there and her flags go from 0000 to 0002.
  harness.Send(ann, "/join Other");
  // Ann had no rights in Main: she comes to Other with 0000.
  EXPECT_EQ(harness.Lines(ann),
            (Lines{"1007 CHANNEL \"Other\"",
                   "1018 INFO \"you are now tempOP for this channel\"",
                   "1009 USER Ann 0000", "1001 USER Ann 0000 [CHAT]",
                   "1009 USER Ann 0002", "1009 USER Ann 0002"}));
  // Takes the leave line out of Robo's buffer, so that the check after the talk can expect nothing
  // at all.
  harness.Lines(robo);
  harness.Send(ann, "hello?");
  EXPECT_TRUE(harness.Lines(robo).empty());
  // The client is looked up without regard to case: "ann" finds Ann.
  EXPECT_EQ(harness.gateway().ChannelOfClient("ann"), "Other");
}

struct AnswerCase {
  const char* description;
  bool joined;  // in Main before sending the line, else in the lobby
  const char* line;
  Lines expected;
};

class GatewayAnswerCases : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(GatewayAnswerCases, AnswerTheSenderOnly) {
  const AnswerCase& c = GetParam();
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = c.joined ? harness.Enter("Ann") : harness.LogIn("Ann");
  // LogIn leaves transcript lines behind and Enter does not; after this both kinds of case start
  // from the same empty state.
  harness.Discard();
  harness.Send(ann, c.line);
  EXPECT_EQ(harness.Lines(ann), c.expected) << c.description;
  // Robo sits in Main in every case, so a join, talk or emote that got through to that channel
  // would show up here.
  EXPECT_TRUE(harness.Lines(robo).empty()) << c.description;
}

// An empty list means silence: "/join MAIN" from inside Main is neither an error nor a new join. A
// lone slash counts as a command with an unknown word, not as talk, and a missing channel name
// brings two help lines before the usage line.
INSTANTIATE_TEST_SUITE_P(
    Table, GatewayAnswerCases,
    ::testing::Values(
        AnswerCase{"join of the channel he is in", true, "/join MAIN", {}},
        AnswerCase{"join without a channel",
                   true,
                   "/join   ",
                   {"1018 INFO \"Moves you to another channel; a channel "
                    "nobody is in is created.\"",
                    "1018 INFO \"Channel names may hold blanks and ignore "
                    "letter case.\"",
                    "1019 ERROR \"Usage: /join <channel>\""}},
        AnswerCase{"join of a channel name with a quote",
                   false,
                   "/join a\"b",
                   {"1019 ERROR \"Invalid channel name.\""}},
        AnswerCase{"emote without text",
                   true,
                   "/me   ",
                   {"1019 ERROR \"Usage: /me <text>\""}},
        AnswerCase{"unknown command",
                   true,
                   "/dance wildly",
                   {"1019 ERROR \"Unknown command.\""}},
        AnswerCase{"designate, off by default",
                   true,
                   "/designate Robo",
                   {"1019 ERROR \"Unknown command.\""}},
        AnswerCase{
            "a slash alone", true, "/", {"1019 ERROR \"Unknown command.\""}},
        AnswerCase{"talk alone in the lobby",
                   false,
                   "hello",
                   {"1018 INFO \"No one hears you.\""}}));

TEST(GatewayChannelTest, CommandWordsIgnoreCase) {
  GatewayHarness harness;
  const ClientId ann = harness.LogIn("Ann");
  // Only the command word is under test here; the channel name has its own test above.
  harness.Send(ann, "/JOIN Main");
  const Lines lines = harness.Lines(ann);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "1007 CHANNEL \"Main\"");
}

}  // namespace
}  // namespace sandbox
