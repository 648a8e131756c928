// What a refused whisper is answered with: talk or silence as always by
// default; with "refusals = tell", the level a command needs and why a
// validate was refused, within the gates and caps of the answers to users
// who have not validated.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/format.h"
#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;

constexpr char kLockedOut[] = "Too many wrong passwords; try again later.\r\n";

class RefusalsTest : public BotTest {
 protected:
  RefusalsTest() {
    Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
    ConnectBot();
    EnterChannel({"Ann", "Bob"}, 0x02);
  }

  void TellRefusals(bool tell) {
    Configure([&](Settings& settings) { settings.tellRefusals = tell; });
  }

  // Whispers `text` as `speaker` with the clocks moved on first, so that
  // neither pacing nor the flood gate depends on the whispers before, and
  // returns what the bot produced for it.
  std::string Whisper(const std::string& speaker, const std::string& text) {
    platform.Advance(30);
    DrainQueue();
    NewOutput();
    Event(Format("1004 WHISPER %s 0010 \"%s\"", speaker.c_str(), text.c_str()));
    return NewOutput();
  }

  // The lines the bot has sent or queued since the last look.
  std::vector<std::string> NewLines() {
    std::vector<std::string> lines;
    const std::string fresh = NewOutput();
    for (size_t at = 0, end; (end = fresh.find('\n', at)) != std::string::npos;
         at = end + 1) {
      lines.push_back(fresh.substr(at, end - at + 1));
    }
    return lines;
  }

  // Small talk answered: one whispered line to the speaker that is no
  // refusal, and nothing a command would have done.
  static void ExpectTalk(const std::string& speaker,
                         const std::string& output) {
    ASSERT_TRUE(output.starts_with("/w " + speaker + " ")) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    for (const char* refusal : {"You need level", "password", "Added"}) {
      EXPECT_EQ(output.find(refusal), std::string::npos) << output;
    }
  }
};

TEST_F(RefusalsTest, EachWhisperIsAnsweredAsTheSettingSays) {
  struct Case {
    bool tell;
    bool validated;
    int32_t level;
    const char* whisper;
    const char* output;  // null: small talk
  };
  const Case kCases[] = {
      // By default a command above the level is talk, and a wrong password
      // gets nothing, as before.
      {false, true, 75, "useradd Bob 75", nullptr},
      {false, true, 74, "kick Bob", nullptr},
      {false, false, 100, "useradd Bob 75", nullptr},
      {false, true, 75, "validate wrong", ""},
      {false, false, 75, "validate wrong", ""},
      {false, true, 75, "hello there", nullptr},
      // Told: the level the command needs, by the name it is registered as.
      {true, true, 75, "useradd Bob 75",
       "/w Ann You need level 100 for useradd.\r\n"},
      {true, true, 75, "UserAdd Bob 75",
       "/w Ann You need level 100 for useradd.\r\n"},
      {true, true, 75, "userlist",
       "/w Ann You need level 100 for userlist.\r\n"},
      {true, true, 74, "shitdel Zed",
       "/w Ann You need level 75 for shitdel.\r\n"},
      {true, true, 50, "squelch Bob",
       "/w Ann You need level 75 for squelch.\r\n"},
      // Until he validates, a master's whispers carry level 0: he is told
      // what to do; one listed too low is told the level only.
      {true, false, 100, "useradd Bob 75",
       "/w Ann You need level 100 for useradd; validate first.\r\n"},
      {true, false, 100, "where",
       "/w Ann You need level 75 for where; validate first.\r\n"},
      {true, false, 75, "useradd Bob 75",
       "/w Ann You need level 100 for useradd.\r\n"},
      // What is no command stays talk; what he may give runs as ever.
      {true, true, 75, "hello there", nullptr},
      {true, true, 75, " useradd Bob 75", nullptr},
      {true, true, 75, "useraddx Bob 75", nullptr},
      {true, true, 75, "kick Bob", "/kick Bob\r\n"},
      {true, true, 100, "useradd Bob 75", "/w Ann Added Bob, Level 75\r\n"},
      {true, false, 100, "seen Bob", "/w Ann Bob is here now.\r\n"},
      // A wrong password is said to be wrong, and no more.
      {true, true, 75, "validate wrong", "/w Ann Wrong password.\r\n"},
      {true, false, 75, "validate wrong", "/w Ann Wrong password.\r\n"},
      {true, false, 75, "validate", "/w Ann Wrong password.\r\n"},
      {true, false, 75, "validate Secret",
       "/w Ann Authentication Accepted.\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.tell ? "told" : "silent") << ", "
                 << (c.validated ? "validated" : "not validated") << ", level "
                 << c.level << ": '" << c.whisper << "'");
    TellRefusals(c.tell);
    bot.mutableAccessList().Clear();
    bot.mutableSeenList().Clear();
    bot.AddAccess("Ann", 0, c.level);
    if (c.validated) {
      Whisper("Ann", "validate Secret");
      ASSERT_EQ(bot.seenList().IsValidated("Ann"), 1);
    }
    const std::string output = Whisper("Ann", c.whisper);
    if (c.output != nullptr) {
      EXPECT_EQ(output, c.output);
    } else {
      ExpectTalk("Ann", output);
    }
    EXPECT_EQ(bot.accessList().Find("Bob") != nullptr,
              std::string(c.whisper).starts_with("useradd") && c.level >= 100 &&
                  c.validated);
  }
}

TEST_F(RefusalsTest, ARefusalIsToldWhileTheBotKeepsQuiet) {
  bot.AddAccess("Owner", 0, 100);
  bot.AddAccess("Ann", 0, 75);
  Whisper("Owner", "validate Secret");
  Whisper("Ann", "validate Secret");
  EXPECT_EQ(Whisper("Owner", "shutup"),
            "/w Owner HeY?.. Why cant i talk to people?\n");
  // No small talk now: the refusal was silence, and is told when asked for.
  EXPECT_EQ(Whisper("Ann", "useradd Bob 75"), "");
  TellRefusals(true);
  EXPECT_EQ(Whisper("Ann", "useradd Bob 75"),
            "/w Ann You need level 100 for useradd.\r\n");
  // Refusals are no commands: the log names none of them.
  for (const std::string& message : LogMessages()) {
    EXPECT_FALSE(message.starts_with("Command from Ann")) << message;
  }
}

// Refused commands pass the gates of small talk: a flood of them, from one
// name or from many, makes no more lines than the same flood of talk.
TEST_F(RefusalsTest, AFloodOfRefusedCommandsMakesNoMoreLinesThanTalk) {
  auto flood = [&](bool tell, const std::string& prefix, int names) {
    TellRefusals(tell);
    platform.Advance(600);
    DrainQueue();
    NewOutput();
    for (int i = 0; i < 1000; ++i) {
      Event(Format("1004 WHISPER %s%d 0010 \"useradd Bob 75\"", prefix.c_str(),
                   i % names));
    }
    return NewLines();
  };
  for (const int names : {1, 1000}) {
    SCOPED_TRACE(::testing::Message() << names << " names");
    const std::string tag = Format("N%d", names);
    const std::vector<std::string> talk =
        flood(false, "Talk" + tag + "_", names);
    const std::vector<std::string> told =
        flood(true, "Told" + tag + "_", names);
    ASSERT_FALSE(told.empty());

    EXPECT_LE(told.size(), talk.size());
    // Two lines leave at once and a handful wait before the gates close.
    EXPECT_LE(told.size(), 8u);
    for (const std::string& line : told) {
      EXPECT_TRUE(line.starts_with("/w Told" + tag + "_") &&
                  line.ends_with(" You need level 100 for useradd.\r\n"))
          << line;
    }
  }
  // A squelched flooder gets nothing: no refusal, and no talk instead.
  ASSERT_EQ(bot.seenList().IsSquelched("ToldN1_0"), 1);
  EXPECT_EQ(Whisper("ToldN1_0", "useradd Bob 75"), "");
  EXPECT_EQ(bot.accessList().Find("Bob"), nullptr);
}

// A guessing flood is answered no more than the guard examines guesses and
// logs its refusals, and a locked-out name hears only that it is locked out.
TEST_F(RefusalsTest, AGuessingFloodIsAnsweredAFewTimesAMinute) {
  TellRefusals(true);
  NewOutput();
  for (int i = 0; i < 1000; ++i) {
    Event(Format("1004 WHISPER Mallory 0010 \"validate guess%d\"", i));
  }
  EXPECT_EQ(NewLines(), (std::vector<std::string>{
                            "/w Mallory Wrong password.\r\n",
                            "/w Mallory Wrong password.\r\n",
                            std::string("/w Mallory ") + kLockedOut,
                        }));
  // The ten minutes of the lock-out, a guess a second, the right password
  // among them: a few answers a minute, every one the same.
  for (int second = 1; second < 10 * 60; ++second) {
    platform.Advance(1);
    bot.FlushQueue();
    Event(Format("1004 WHISPER Mallory 0010 \"validate %s\"",
                 second % 7 == 0 ? "Secret" : "guess"));
  }
  DrainQueue();
  const std::vector<std::string> locked = NewLines();
  EXPECT_FALSE(locked.empty());
  EXPECT_LE(locked.size(), 3u * 10);
  for (const std::string& line : locked) {
    EXPECT_EQ(line, std::string("/w Mallory ") + kLockedOut);
  }
  EXPECT_EQ(bot.seenList().IsValidated("Mallory"), 0);
}

TEST_F(RefusalsTest, AGuessingFloodFromManyNamesIsAnsweredAsFewTimes) {
  TellRefusals(true);
  // A listed operator's wrong password opens the guard's minute of logging
  // and costs the others nothing.
  bot.AddAccess("Owner", 0, 100);
  EXPECT_EQ(Whisper("Owner", "validate wrong"), "/w Owner Wrong password.\r\n");
  platform.Advance(10);
  for (int i = 0; i < 1000; ++i) {
    Event(Format("1004 WHISPER Guesser%d 0010 \"validate wrong\"", i));
  }
  // The guard examines five wrong passwords a minute from names it does not
  // know; it logs none of the refusals after them in this minute, and they
  // are not answered.
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    expected.push_back(Format("/w Guesser%d Wrong password.\r\n", i));
  }
  EXPECT_EQ(NewLines(), expected);
  // In the next minute of logging the five still bar the names it does not
  // know, a right password too: three refusals are logged, and answered,
  // however many ask.
  platform.Advance(51);
  for (int i = 0; i < 1000; ++i) {
    Event(Format("1004 WHISPER Late%d 0010 \"validate Secret\"", i));
  }
  EXPECT_EQ(NewLines(), (std::vector<std::string>{
                            std::string("/w Late0 ") + kLockedOut,
                            std::string("/w Late1 ") + kLockedOut,
                            std::string("/w Late2 ") + kLockedOut,
                        }));
  EXPECT_EQ(bot.seenList().IsValidated("Late0"), 0);
}

}  // namespace
}  // namespace vex
