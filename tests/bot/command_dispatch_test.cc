// Whispers reach the commands through the bot's event dispatch: the level a
// whisper carries, the gating by minimum level, and what becomes talk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/format.h"
#include "support/bot_fixture.h"

namespace vex {

namespace {

using ::vex::testing::BotTest;

// What the probe command was last given.
struct ProbeCall {
  int count = 0;
  std::string speaker;
  std::string arguments;
};
ProbeCall probed;

int Probe(CommandContext&, const std::string& speaker, const char* arguments) {
  ++probed.count;
  probed.speaker = speaker;
  probed.arguments = arguments;
  return 1;
}

class CommandDispatchTest : public BotTest {
 protected:
  CommandDispatchTest() {
    probed = ProbeCall();
    Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
    ConnectBot();
    EnterChannel({"Ann", "Bob"}, 0x02);
  }

  // Whispers `text` as `speaker` and returns what the bot produced for it.
  // The clocks move on first so that neither pacing nor the flood gate
  // depends on the whispers before.
  std::string Whisper(const std::string& speaker, const std::string& text) {
    platform.Advance(30);
    bot.FlushQueue();
    const size_t before = Output().size();
    Event(Format("1004 WHISPER %s 0010 \"%s\"", speaker.c_str(), text.c_str()));
    return Output().substr(before);
  }

  void Validate(const std::string& speaker) {
    ASSERT_EQ(Whisper(speaker, "validate Secret"),
              "/w " + speaker + " Authentication Accepted.\r\n");
  }

  // The talk pipeline answered: one whispered line to the speaker, and none
  // of the server commands that a command would have sent.
  static void ExpectTalkAnswer(const std::string& speaker,
                               const std::string& output) {
    const std::string prefix = "/w " + speaker + " ";
    ASSERT_FALSE(output.empty()) << "no answer at all";
    EXPECT_EQ(output.compare(0, prefix.size(), prefix), 0) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    for (const char* command : {"/kick", "/ban", "/join", "Added", "access"}) {
      EXPECT_EQ(output.find(command), std::string::npos) << output;
    }
  }
};

TEST_F(CommandDispatchTest, UnvalidatedSpeakerRunsOnlyValidate) {
  bot.AddAccess("Ann", 0, 100);
  ExpectTalkAnswer("Ann", Whisper("Ann", "kick Bob"));
  ExpectTalkAnswer("Ann", Whisper("Ann", "useradd Carl 90"));
  EXPECT_EQ(bot.accessList().Find("Carl"), nullptr);

  Validate("Ann");
  EXPECT_EQ(Whisper("Ann", "kick Bob"), "/kick Bob\r\n");
  EXPECT_EQ(Whisper("Ann", "useradd Carl 90"),
            "/w Ann Added Carl, Level 90\r\n");
}

TEST_F(CommandDispatchTest, ValidateRunsForAnybody) {
  // Not listed, and listed on the shitlist: validate still runs.
  bot.AddAccess("Bob", 0, 0);
  Validate("Zed");
  Validate("Bob");
  Validate("Bob");  // again, accepted the same way
  EXPECT_EQ(bot.seenList().IsValidated("Zed"), 1);
}

TEST_F(CommandDispatchTest, ValidatedUnlistedSpeakerHasLevelFifty) {
  commands.Register("probe50", 50, Probe);
  commands.Register("probe51", 51, Probe);

  ExpectTalkAnswer("Ann", Whisper("Ann", "probe50 x"));
  EXPECT_EQ(probed.count, 0);

  Validate("Ann");
  EXPECT_EQ(Whisper("Ann", "probe50 x"), "");
  EXPECT_EQ(probed.count, 1);
  EXPECT_EQ(probed.speaker, "Ann");
  ExpectTalkAnswer("Ann", Whisper("Ann", "probe51 x"));
  EXPECT_EQ(probed.count, 1);

  // Once a pattern names her, its level counts, even a lower one.
  bot.AddAccess("A*", 0, 49);
  ExpectTalkAnswer("Ann", Whisper("Ann", "probe50 x"));
  EXPECT_EQ(probed.count, 1);
}

TEST_F(CommandDispatchTest, LevelGatesEachCommandAtItsMinimum) {
  struct Case {
    int32_t level;
    const char* whisper;
    const char* output;  // null: the whisper is talk
  };
  const Case kCases[] = {
      {75, "kick Bob", "/kick Bob\r\n"},
      {74, "kick Bob", nullptr},
      {75, "shitadd Zed", "/w Ann Zed Shitlisted.\r\n"},
      {74, "shitadd Zed", nullptr},
      {75, "shitdel Zed", "/w Ann cannot delete Zed\r\n"},
      {74, "shitdel Zed", nullptr},
      {99, "useradd Carl 80", nullptr},
      {100, "useradd Carl 80", "/w Ann Added Carl, Level 80\r\n"},
      {99, "userlist", nullptr},
      {100, "userlist",
       "/w Ann access List:\r\n/w Ann Ann 100\r\n"
       "/w Ann End of Access List.\r\n"},
      {99, "userdel Zed", nullptr},
      {100, "userdel Zed", "/w Ann cannot delete Zed\r\n"},
      {99, "shitlist", nullptr},
      {100, "shitlist",
       "/w Ann access List:\r\n/w Ann End of Access List.\r\n"},
      {0, "where", nullptr},
      {-1, "validate Secret", nullptr},
  };
  Validate("Ann");
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << "level " << c.level << " '" << c.whisper << "'");
    bot.mutableAccessList().Clear();
    bot.AddAccess("Ann", 0, c.level);
    const std::string output = Whisper("Ann", c.whisper);
    if (c.output != nullptr) {
      EXPECT_EQ(output, c.output);
    } else {
      ExpectTalkAnswer("Ann", output);
      EXPECT_EQ(bot.accessList().Count(), 1);  // nothing was added
    }
  }
}

TEST_F(CommandDispatchTest,
       CommandWordIgnoresCaseAndArgumentsArriveAsWhispered) {
  commands.Register("probe", 0, Probe);
  Validate("Ann");
  bot.AddAccess("Ann", 0, 75);
  EXPECT_EQ(Whisper("Ann", "KiCk bob"), "/kick bob\r\n");

  EXPECT_EQ(Whisper("Ann", "probe   bob  "), "");
  EXPECT_EQ(probed.arguments, "bob  ");
  EXPECT_EQ(Whisper("Ann", "PROBE"), "");
  EXPECT_EQ(probed.arguments, "");
  EXPECT_EQ(Whisper("Ann", "probe \tBoB\tx"), "");
  EXPECT_EQ(probed.arguments, "BoB\tx");
  EXPECT_EQ(probed.count, 3);
  EXPECT_EQ(Whisper("Ann", "kick   bob  "), "/kick bob\r\n");
}

TEST_F(CommandDispatchTest, WhisperStartingWithWhiteSpaceIsTalk) {
  commands.Register("probe", 0, Probe);
  Validate("Ann");
  bot.AddAccess("Ann", 0, 100);
  ExpectTalkAnswer("Ann", Whisper("Ann", " kick Bob"));
  ExpectTalkAnswer("Ann", Whisper("Ann", "\tprobe"));
  EXPECT_EQ(probed.count, 0);
}

TEST_F(CommandDispatchTest, WhisperAddsTheSpeakerToTheSeenList) {
  EXPECT_EQ(bot.seenList().Find("Stranger"), nullptr);
  ExpectTalkAnswer("Stranger", Whisper("Stranger", "hello there you"));
  ASSERT_NE(bot.seenList().Find("Stranger"), nullptr);
  EXPECT_EQ(bot.seenList().Find("Stranger")->flags, 0x10);
  // A stranger who was never shown can validate at once.
  Validate("Other");
  EXPECT_EQ(bot.seenList().IsValidated("Other"), 1);
}

TEST_F(CommandDispatchTest, ValidatedMarkSurvivesLeavingAndChannelChanges) {
  bot.AddAccess("Ann", 0, 75);
  Validate("Ann");
  Event("1003 LEAVE Ann 0010");
  Event("1007 CHANNEL \"Elsewhere\"");
  Event("1002 JOIN Ann 0010 [CHAT]");
  EXPECT_EQ(Whisper("Ann", "where"), "/w Ann I am in channel Elsewhere\r\n");
  // The mark belongs to Ann alone.
  bot.AddAccess("Bob", 0, 75);
  ExpectTalkAnswer("Bob", Whisper("Bob", "where"));
}

TEST_F(CommandDispatchTest, ChangesToTheAccessListApplyToTheNextWhisper) {
  bot.AddAccess("Ann", 0, 100);
  bot.AddAccess("Bob", 0, 75);
  Validate("Ann");
  Validate("Bob");
  EXPECT_EQ(Whisper("Bob", "where"), "/w Bob I am in channel Main\r\n");
  EXPECT_EQ(Whisper("Ann", "userdel Bob"), "/w Ann Deleted Bob\r\n");
  ExpectTalkAnswer("Bob", Whisper("Bob", "where"));
}

// The log says who gave each command and at which level; validate, which
// carries a password, is never in it.
TEST_F(CommandDispatchTest, CommandsAreLoggedWithSpeakerAndLevel) {
  bot.AddAccess("Ann", 0, 100);
  Whisper("Ann", "validate wrong-guess");
  Validate("Ann");
  Whisper("Ann", "kick Bob");
  Whisper("Ann", "KICK   Bob now");
  Whisper("Bob", "help");
  Whisper("Bob", "kick Ann");  // above his level: talk, not a command
  std::vector<std::string> commandLines;
  for (const std::string& message : LogMessages()) {
    EXPECT_EQ(message.find("wrong-guess"), std::string::npos) << message;
    EXPECT_EQ(message.find("Secret"), std::string::npos) << message;
    if (message.starts_with("Command from ")) commandLines.push_back(message);
  }
  EXPECT_EQ(commandLines, (std::vector<std::string>{
                              "Command from Ann (level 100): kick Bob",
                              "Command from Ann (level 100): KICK   Bob now",
                              "Command from Bob (level 0): help",
                          }));
}

TEST_F(CommandDispatchTest, ABurstOfCommandsLogsThirtyLinesThenACount) {
  bot.AddAccess("Ann", 0, 100);
  Validate("Ann");
  auto commandLines = [&] {
    int count = 0;
    for (const std::string& message : LogMessages()) {
      if (message.starts_with("Command from ")) ++count;
    }
    return count;
  };
  for (int i = 0; i < 45; ++i) {
    Event("1004 WHISPER Ann 0010 \"where\"");
  }
  EXPECT_EQ(commandLines(), 30);
  // The count comes once the minute is over, even when nothing follows.
  platform.Advance(59);
  bot.OnIdle();
  EXPECT_FALSE(LogMessages().back().ends_with("were not logged."));
  platform.Advance(1);
  bot.OnIdle();
  EXPECT_EQ(LogMessages().back(),
            "15 more commands in the last minute were not logged.");
  bot.OnIdle();
  EXPECT_EQ(LogMessages().back(),
            "15 more commands in the last minute were not logged.");
  Event("1004 WHISPER Ann 0010 \"where\"");
  EXPECT_EQ(commandLines(), 31);
}

// Idle turns look at the log of refused validations only once its minute
// is over: the count of the refusals left out comes then, and only then.
TEST_F(CommandDispatchTest, RefusedValidationsAreCountedWhenTheMinuteIsOver) {
  auto countLines = [&] {
    int count = 0;
    for (const std::string& message : LogMessages()) {
      if (message.ends_with("further rejected validation requests not logged"))
        ++count;
    }
    return count;
  };
  for (int i = 0; i < 6; ++i) {
    Event(Format("1004 WHISPER Guesser%d 0010 \"validate wrong\"", i));
  }
  platform.Advance(59);
  bot.OnIdle();
  EXPECT_EQ(countLines(), 0);
  platform.Advance(1);
  bot.OnIdle();
  EXPECT_EQ(LogMessages().back(),
            "3 further rejected validation requests not logged");
  platform.Advance(60);
  bot.OnIdle();
  EXPECT_EQ(countLines(), 1);
}

}  // namespace

}  // namespace vex
