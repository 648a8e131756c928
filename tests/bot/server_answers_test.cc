// What the bot does with the server's answers to its own lines: which
// flags give it operator rights, a ban that did not take, refusals that go
// back to the user who asked, and a join that the server refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/format.h"
#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;

class ServerAnswersTest : public BotTest {
 protected:
  // The bot in Main with Ann (validated, level `annLevel`), Bob and Carl.
  void SetUp(int32_t botFlags, int32_t annLevel = 100) {
    Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
    bot.SetHomeChannel("Main");
    if (connection == nullptr) ConnectBot();
    EnterChannel({"Ann", "Bob", "Carl"}, botFlags);
    bot.AddAccess("Ann", 0, annLevel);
    bot.mutableSeenList().SetValidated("Ann");
    DrainQueue();
    NewOutput();
  }

  // Lets `seconds` pass one at a time as the receive loop does.
  void Pass(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      platform.Advance(1);
      bot.FlushQueue();
      bot.OnIdle();
      bot.KeepHome();
    }
  }

  std::string Whisper(const std::string& text,
                      const std::string& from = "Ann") {
    Pass(30);
    NewOutput();
    Event(Format("1004 WHISPER %s 0010 \"%s\"", from.c_str(), text.c_str()));
    return NewOutput();
  }

  bool Logged(const std::string& message) {
    const std::vector<std::string> log = LogMessages();
    return std::find(log.begin(), log.end(), message) != log.end();
  }
};

TEST_F(ServerAnswersTest, TheOperatorFlagsSettingDecidesTheBansOnSight) {
  struct Case {
    int32_t botFlags;
    int32_t opFlags;
    bool bans;
  };
  const Case kCases[] = {
      // The default: temporary operator and voice.
      {0x02, 6, true},
      {0x04, 6, true},
      {0x08, 6, false},
      {0x01, 6, false},
      // Administrator, temporary operator and operator by account.
      {0x02, 0x0b, true},
      {0x04, 0x0b, false},
      {0x08, 0x0b, true},
      {0x01, 0x0b, true},
      {0x28, 0x0b, true},
      {0x10, 0x0b, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Format("flags %x, opflags %x", c.botFlags, c.opFlags));
    Configure([&](Settings& settings) { settings.opFlags = c.opFlags; });
    bot.mutableAccessList().Clear();
    bot.AddAccess("*lamer*", 0, 0);
    SetUp(c.botFlags);
    Event("1002 JOIN xLamerx 0000 [CHAT]");
    EXPECT_EQ(NewOutput() == "/ban xLamerx\r\n", c.bans);
    Event("1003 LEAVE xLamerx 0000");
  }
}

TEST_F(ServerAnswersTest, ABanThatDidNotTakeIsFollowedByOneKick) {
  bot.AddAccess("*lamer*", 0, 0);
  SetUp(0x02);
  Event("1002 JOIN xLamerx 0000 [CHAT]");
  EXPECT_EQ(NewOutput(), "/ban xLamerx\r\n");
  // The server refused the ban of a temporary operator.
  Event(
      "1019 ERROR \"You have to be at least a Channel Operator to use this "
      "command.\"");
  Pass(4);
  EXPECT_EQ(NewOutput(), "");
  Pass(1);
  EXPECT_EQ(NewOutput(), "/kick xLamerx\r\n");
  EXPECT_TRUE(Logged("The ban of xLamerx did not take; kicking instead."));
  Pass(30);
  EXPECT_EQ(NewOutput(), "");
}

TEST_F(ServerAnswersTest, ABanThatTookNeedsNoKick) {
  bot.AddAccess("*lamer*", 0, 0);
  SetUp(0x02);
  Event("1002 JOIN xLamerx 0000 [CHAT]");
  Event("1018 INFO \"xLamerx has been banned by Robo.\"");
  Event("1003 LEAVE xLamerx 0000");
  Pass(10);
  EXPECT_EQ(NewOutput(), "/ban xLamerx\r\n");
}

TEST_F(ServerAnswersTest, AnAbusiveUsersBanIsCheckedToo) {
  SetUp(0x02);
  Event("1005 TALK Bob 0000 \"robo, kiss me\"");
  const std::string said = NewOutput();
  EXPECT_TRUE(said.ends_with("/ban Bob\r\n")) << said;
  Pass(5);
  EXPECT_EQ(NewOutput(), "/kick Bob\r\n");
}

TEST_F(ServerAnswersTest, TheServersRefusalGoesToTheUserWhoAsked) {
  struct Case {
    const char* command;
    const char* sent;
  };
  const Case kCases[] = {
      {"kick Bob", "/kick Bob\r\n"},
      {"ban Bob", "/ban Bob\r\n"},
      {"unban Bob", "/unban Bob\r\n"},
      {"designate Bob", "/designate Bob\r\n"},
      {"ignore Bob", "/ignore Bob\r\n"},
      {"unsquelch Bob", "/unsquelch Bob\r\n"},
      {"say /foo", "/foo\r\n"},
  };
  SetUp(0x02);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.command);
    const std::string out = Whisper(c.command);
    EXPECT_TRUE(out.starts_with(c.sent)) << out;
    Event("1019 ERROR \"Unknown command.\"");
    EXPECT_EQ(NewOutput(), "/w Ann Server: Unknown command.\r\n");
    // One request, one relayed refusal.
    Event("1019 ERROR \"Unknown command.\"");
    EXPECT_EQ(NewOutput(), "");
  }
}

TEST_F(ServerAnswersTest, OnlyARefusalThatComesAtOnceIsRelayed) {
  SetUp(0x02);
  Whisper("designate Bob");
  Pass(3);
  Event("1019 ERROR \"Unknown command.\"");
  EXPECT_EQ(NewOutput(), "/w Ann Server: Unknown command.\r\n");
  // Refused: the master never hears that it worked.
  Pass(5);
  EXPECT_EQ(NewOutput(), "");
  Whisper("designate Bob");
  // No refusal within the answer time: the server carried it out.
  Pass(4);
  EXPECT_EQ(NewOutput(), "/w Ann Bob Is now my designated heir.\r\n");
  Event("1019 ERROR \"Unknown command.\"");
  EXPECT_EQ(NewOutput(), "");
  // The bot's own ban left after Ann's kick: its refusal is not hers.
  bot.AddAccess("*lamer*", 0, 0);
  EXPECT_EQ(Whisper("kick Carl"), "/kick Carl\r\n");
  Event("1002 JOIN xLamerx 0000 [CHAT]");
  EXPECT_EQ(NewOutput(), "/ban xLamerx\r\n");
  Event(
      "1019 ERROR \"You have to be at least a Channel Operator to use this "
      "command.\"");
  EXPECT_EQ(NewOutput(), "");
  // Talk and the bot's own lines are nobody's request.
  Whisper("say hello all");
  Event("1019 ERROR \"No one hears you.\"");
  Event("1005 TALK Bob 0000 \"robo?\"");
  Event("1019 ERROR \"That user is not logged on.\"");
  EXPECT_EQ(NewOutput().find("Server:"), std::string::npos);
}

TEST_F(ServerAnswersTest, ARefusedJoinKeepsTheHomeChannel) {
  struct Case {
    const char* label;
    std::vector<std::string> answer;
    const char* told;
  };
  const Case kCases[] = {
      {"full",
       {"1019 ERROR \"The channel is currently full.\"",
        "1007 CHANNEL \"The Void\""},
       "/w Ann Server: The channel is currently full.\r\n"
       "/w Ann I could not join Busy; my home channel stays Main.\r\n"},
      {"restricted",
       {"1019 ERROR \"Channel Busy is a RESTRICTED Channel!\""},
       "/w Ann Server: Channel Busy is a RESTRICTED Channel!\r\n"
       "/w Ann I could not join Busy; my home channel stays Main.\r\n"},
      {"sent elsewhere",
       {"1007 CHANNEL \"The Void\""},
       "/w Ann I could not join Busy; my home channel stays Main.\r\n"},
      {"no answer", {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    SetUp(0x02);
    EXPECT_EQ(Whisper("join Busy"), "/join Busy\r\n");
    for (const std::string& line : c.answer) Event(line);
    EXPECT_EQ(NewOutput(), c.told);
    Pass(11);
    const std::string later = NewOutput();
    EXPECT_EQ(bot.home().homeChannel(), "Main");
    if (c.answer.empty()) {
      EXPECT_EQ(
          later,
          "/w Ann I could not join Busy; my home channel stays Main.\r\n");
    } else if (c.answer.back().starts_with("1007")) {
      // Sent to the void: back home.
      EXPECT_EQ(later, "/join Main\r\n");
    } else {
      EXPECT_EQ(later, "");
    }
    Event("1007 CHANNEL \"Main\"");
  }
}

TEST_F(ServerAnswersTest, NobodyActsAgainstAUserAtOrAboveHisLevel) {
  struct Case {
    int32_t speaker;
    const char* command;
    int32_t target;  // level of Bob
    const char* output;
  };
  const char* kRefused = "/w Ann Insufficient privilege.\r\n";
  const Case kCases[] = {
      {75, "kick Bob", 74, "/kick Bob\r\n"},
      {75, "kick Bob", 75, kRefused},
      {75, "kick Bob", 100, kRefused},
      {100, "ban Bob", 100, kRefused},
      {100, "ban Bob", 99, "/ban Bob\r\n"},
      {75, "ignore Bob", 75, kRefused},
      {75, "squelch Bob", 100, kRefused},
      // The claim that it worked follows the server's answer time.
      {75, "ignore Bob", 50, "/ignore Bob\r\n"},
      // Lifting a ban harms nobody.
      {75, "unban Bob", 100, "/unban Bob\r\n"},
      // A line that begins with '/' is a server command: masters only.
      {75, "say /ban Owner", 50, kRefused},
      {99, "say /kick Owner", 50, kRefused},
      {100, "say /ban Carl", 50, "/ban Carl\r\n"},
      {75, "say hello /all", 50, "hello /all\r\n"},
      // Himself included.
      {75, "kick Ann", 50, kRefused},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Format("%d: %s against %d", c.speaker, c.command, c.target));
    bot.mutableAccessList().Clear();
    bot.AddAccess("Bob", 0, c.target);
    SetUp(0x02, c.speaker);
    EXPECT_EQ(Whisper(c.command), c.output);
  }
}

}  // namespace
}  // namespace vex
