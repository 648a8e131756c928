/*
 * Feeds typed lines to Console::Handle and checks both ends: the answer for the person at the
 * console, and the protocol lines that the connected client Robo receives through the gateway. A
 * command that succeeds usually answers with nothing. Reading a client's lines from the harness
 * also takes them, so each expectation covers what arrived since the last read.
 */
#include "console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;

// Holds one gateway and one console for the length of a test, so simulated users and the chosen
// channel carry over from one typed line to the next. GoogleTest builds a new fixture for each
// test.
class ConsoleTest : public ::testing::Test {
 protected:
  Lines Type(const std::string& line) {
    return console_.Handle(line, harness_.gateway());
  }

  GatewayHarness harness_;
  Console console_;
};

TEST_F(ConsoleTest, NameColonTalksAsThatUserWhoJoinsFirstWhenNew) {
  const ClientId robo = harness_.Enter("Robo");
  EXPECT_TRUE(Type("Ann: hello Robo").empty());
  // Ann did not exist yet, so her join reaches Robo before her talk line does. The later lines
  // from her bring no second join.
  EXPECT_EQ(harness_.Lines(robo),
            (Lines{"1002 JOIN Ann 0010 [CHAT]", "1009 USER Ann 0000",
                   "1009 USER Ann 0000", "1005 TALK Ann 0000 \"hello Robo\""}));
  EXPECT_TRUE(Type("Ann: /me waves").empty());
  // What follows the name is handled as if Ann had typed it, so the /w inside becomes a whisper.
  EXPECT_TRUE(Type("/as Ann /w Robo validate secret").empty());
  EXPECT_EQ(harness_.Lines(robo),
            (Lines{"1023 EMOTE Ann 0000 \"waves\"",
                   "1004 WHISPER Ann 0000 \"validate secret\""}));
}

TEST_F(ConsoleTest, JoinLeaveAndChannelManageSimulatedUsers) {
  const ClientId robo = harness_.Enter("Robo");
  EXPECT_TRUE(Type("/join Bob Other").empty());
  // Bob went to Other while Robo is in Main, so Robo hears nothing of it.
  EXPECT_TRUE(harness_.Lines(robo).empty());
  EXPECT_EQ(Type("/channel Main"),
            Lines{"console: simulated users now join Main"});
  // Without a channel name the user goes to the one set by /channel; the explicit Chat given for
  // Dan below still takes precedence.
  EXPECT_TRUE(Type("/join Carl").empty());
  EXPECT_EQ(harness_.Lines(robo),
            (Lines{"1002 JOIN Carl 0010 [CHAT]", "1009 USER Carl 0000",
                   "1009 USER Carl 0000"}));
  EXPECT_TRUE(Type("/leave carl").empty());
  EXPECT_EQ(harness_.Lines(robo), Lines{"1003 LEAVE Carl 0000"});
  EXPECT_TRUE(Type("/join Dan Chat").empty());
  // The channels are listed by name, not by age: Chat comes first although Other was created
  // earlier. Bob became temporary operator by opening Other, while Dan, alone in Chat, did not.
  EXPECT_EQ(Type("/who"),
            (Lines{"[Chat] Dan (simulated)", "[Main] Robo (tempOP)",
                   "[Other] Bob (tempOP, simulated)"}));
}

TEST_F(ConsoleTest, GrantAndRuleStageRightsAndChannels) {
  const ClientId robo = harness_.Enter("Robo");
  EXPECT_TRUE(Type("/join Ann").empty());
  EXPECT_TRUE(Type("/grant Ann operator").empty());
  EXPECT_TRUE(Type("/grant Robo none").empty());
  // Drops the lines caused by the join and the grants, so the next read begins with the ban.
  harness_.Discard();
  EXPECT_TRUE(Type("Ann: /ban Robo").empty());
  EXPECT_EQ(harness_.Lines(robo),
            (Lines{"1018 INFO \"Robo has been banned by Ann.\"",
                   "1007 CHANNEL \"The Void\""}));
  EXPECT_TRUE(Type("/rule restricted Vault").empty());
  harness_.Send(robo, "/join vault");
  // The rule finds the channel regardless of case, and the error names it as the rule spelled it,
  // not as Robo typed it.
  EXPECT_EQ(harness_.Lines(robo),
            Lines{"1019 ERROR \"Channel Vault is a RESTRICTED Channel!\""});
  EXPECT_EQ(Type("/rule closed Vault"),
            Lines{"console: a channel rule is limit N CHANNEL, operators-only "
                  "CHANNEL, restricted CHANNEL or open CHANNEL"});
  EXPECT_EQ(Type("/grant Robo king"),
            Lines{"console: rights are admin, operator, voice, tempop or "
                  "none"});
}

// A faulty console line and the single line of answer it must get.
struct ConsoleMistake {
  const char* line;
  const char* answer;
};

class ConsoleMistakes : public ::testing::TestWithParam<ConsoleMistake> {};

// Each row starts with its own harness and console, so no mistake affects another. Robo is logged
// in because the first row needs a connected client whose name cannot be borrowed for a simulated
// user.
TEST_P(ConsoleMistakes, AreAnsweredOnTheConsole) {
  GatewayHarness harness;
  harness.Enter("Robo");
  Console console;
  EXPECT_EQ(console.Handle(GetParam().line, harness.gateway()),
            Lines{GetParam().answer});
  EXPECT_FALSE(console.quit());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleMistakes,
    ::testing::Values(
        ConsoleMistake{
            "Robo: hi",
            "console: Robo is a connected client, not a simulated user"},
        ConsoleMistake{"hello there",
                       "console: type 'Name: text' to talk as Name, or /help"},
        ConsoleMistake{"Ann:", "console: nothing to say"},
        ConsoleMistake{"/leave Nobody",
                       "console: there is no simulated user Nobody"},
        ConsoleMistake{"/dance", "console: unknown command; type /help"},
        ConsoleMistake{"Bad\"Name: hi",
                       "console: 'Bad\"Name' is not a valid user name"}));

TEST_F(ConsoleTest, QuitAndHelp) {
  EXPECT_FALSE(Type("/help").empty());
  EXPECT_FALSE(console_.quit());
  // Handle only sets a flag here; ending the program is left to whoever reads quit().
  Type("/quit");
  EXPECT_TRUE(console_.quit());
}

}  // namespace
}  // namespace sandbox
