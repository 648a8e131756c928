// The log under every flood at once: whatever other users and the server
// send, and however fast, the log grows by a bounded amount an hour.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/server_quota.h"
#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;
using ::vex::testing::FakeConnection;

// A name of the longest kind the bot keeps, unique for `n`.
std::string LongName(const char* stem, long n) {
  std::string name = Format("%s%ld", stem, n);
  name.resize(127, 'x');
  return name;
}

class LogBoundTest : public BotTest {
 public:
  // For the floods of the table below.
  using BotTest::bot;
  using BotTest::Configure;
  using BotTest::Event;

  LogBoundTest() {
    Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
    bot.SetHomeChannel("Main");
    bot.AddAccess("*lamer*", 0, 0);
    bot.AddAccess(master_, 0, 100);
    ConnectBot();
    EnterChannel({master_}, 0x02);
    Event(Format("1004 WHISPER %s 0000 \"validate Secret\"", master_.c_str()));
  }

  // One second of every flood the log must survive.
  void OneSecondOfEverything(long second) {
    const std::string text(250, 't');
    for (int i = 0; i < 5; ++i) {
      const long n = second * 5 + i;
      // Shitlisted users join and leave; one in five stays, so that its ban
      // is found not to have taken.
      const std::string lamer = LongName("lamer", n);
      Event(Format("1002 JOIN %s 0010 [CHAT]", lamer.c_str()));
      if (i != 0) Event(Format("1003 LEAVE %s 0000", lamer.c_str()));
      Event(Format("1002 JOIN %s 0010 [CHAT]", std::string(130, 'n').c_str()));
      Event("1006 BROADCAST Admin 0000 \"" + text + "\"");
      for (int code : {1013, 1014, 1015, 1018, 1019}) {
        Event(Format("%d INFO \"%s\"", code, text.c_str()));
      }
      Event(Format("1004 WHISPER %s 0000 \"where %s\"", master_.c_str(),
                   std::string(240, 'w').c_str()));
      Event(Format("1004 WHISPER %s 0000 \"validate wrong\"",
                   LongName("guesser", n).c_str()));
      // Whispers the bot answers as talk: a new name says nothing at all,
      // another says hello twice at once.
      Event(
          Format("1004 WHISPER %s 0000 \"  \"", LongName("blank", n).c_str()));
      const std::string flooder = LongName("flooder", n);
      for (int twice = 0; twice < 2; ++twice) {
        Event(Format("1004 WHISPER %s 0000 \"hello\"", flooder.c_str()));
      }
    }
    // Sent away from home now and then, and back with operator rights.
    if (second % 120 == 0) Event("1007 CHANNEL \"The Void\"");
    if (second % 120 == 6) {
      Event("1007 CHANNEL \"Main\"");
      Event("1001 USER Robo 0002 [CHAT]");
    }
  }

  // What the receive loop does after each wait.
  void Turn() {
    bot.FlushQueue();
    bot.OnIdle();
    bot.KeepHome();
    platform.Advance(1);
  }

  const std::string master_ = LongName("Master", 0);
};

TEST_F(LogBoundTest, AnHourOfEveryFloodAtOnceStaysUnderAMegabyte) {
  for (long second = 0; second < 3600; ++second) {
    OneSecondOfEverything(second);
    Turn();
  }
  const std::vector<std::string> log = LogMessages();
  const size_t bytes = LogText().size();
  std::printf("[log] %zu lines, %zu bytes in an hour\n", log.size(), bytes);
  EXPECT_LT(bytes, 1'000'000u);
  // Every kind of line was written as it is, and then counted.
  const std::vector<std::pair<std::string, std::string>> kKinds = {
      {"lamer0", "joins of shitlisted users"},
      {"Dropped event 1002: its name is longer than 127 characters.",
       "events with over-long names"},
      {"BROADCAST MSG: ttt", "BROADCAST lines"},
      {"CHANNEL FULL: ttt", "CHANNEL FULL lines"},
      {"CHANNEL DOES NOT EXIST: ttt", "CHANNEL DOES NOT EXIST lines"},
      {"CHANNEL RESTRICTED: ttt", "CHANNEL RESTRICTED lines"},
      {"INFO: ttt", "INFO lines"},
      {"ERROR: ttt", "ERROR lines"},
      {"Command from " + master_ + " (level 100): where ww", "commands"},
      {"Dropped ", ""},
      {"Validation request by guesser", ""},
  };
  for (const auto& [first, counted] : kKinds) {
    SCOPED_TRACE(first);
    int written = 0;
    int counts = 0;
    for (const std::string& line : log) {
      if (line.starts_with(first)) ++written;
      if (!counted.empty() &&
          line.find(" more " + counted +
                    " in the last "
                    "minute were not logged.") != std::string::npos) {
        ++counts;
      }
    }
    EXPECT_GT(written, 0);
    if (!counted.empty()) {
      EXPECT_GT(counts, 0);
    }
  }
  // A rare kind is not crowded out by the floods of the others: nearly
  // every one of the 30 returns home of the hour is written (the shared
  // allowance may be spent at the moment one comes).
  int returns = 0;
  for (const std::string& line : log) {
    if (line.starts_with("Rejoining the home channel Main (try 1;")) ++returns;
  }
  EXPECT_GE(returns, 27);
}

// Each kind alone, at a pace the output can follow: a burst of 10 as they
// come, then one every 20 seconds, and a count each minute.
struct KindCase {
  const char* name;
  const char* written;  // how its lines begin
  const char* counted;  // what its count calls them
  int every;            // seconds between two of its events
  std::function<void(LogBoundTest&, long)> event;
};

class LogKindTest : public LogBoundTest,
                    public ::testing::WithParamInterface<KindCase> {};

TEST_P(LogKindTest, AloneIsCutToABurstThenAFewAMinute) {
  const KindCase& c = GetParam();
  for (long second = 0; second < 600; ++second) {
    if (second % c.every == 0) c.event(*this, second);
    Turn();
  }
  int written = 0;
  int counts = 0;
  for (const std::string& line : LogMessages()) {
    if (line.starts_with(c.written)) ++written;
    if (line.ends_with(std::string(" more ") + c.counted +
                       " in the last minute were not logged.")) {
      ++counts;
    }
  }
  EXPECT_GE(written, 10);
  EXPECT_LE(written, 10 + 600 / 20);
  EXPECT_GT(counts, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LogKindTest,
    ::testing::Values(
        KindCase{"ShitlistedJoins", "lamer", "joins of shitlisted users", 1,
                 [](LogBoundTest& t, long n) {
                   const std::string lamer = LongName("lamer", n);
                   t.Event(Format("1002 JOIN %s 0010 [CHAT]", lamer.c_str()));
                   t.Event(Format("1003 LEAVE %s 0000", lamer.c_str()));
                 }},
        KindCase{"UntakenBans", "The ban of lamer", "bans that did not take", 4,
                 [](LogBoundTest& t, long n) {
                   t.Event(Format("1002 JOIN %s 0010 [CHAT]",
                                  LongName("lamer", n).c_str()));
                 }},
        KindCase{"Flooders", "Ignoring flooder", "users ignored for flooding",
                 3,
                 [](LogBoundTest& t, long n) {
                   const std::string flooder = LongName("flooder", n);
                   for (int twice = 0; twice < 2; ++twice) {
                     t.Event(Format("1004 WHISPER %s 0000 \"hello\"",
                                    flooder.c_str()));
                   }
                 }},
        KindCase{"EmptyTalk", "NULL input from blank", "empty lines of talk", 3,
                 [](LogBoundTest& t, long n) {
                   t.Event(Format("1004 WHISPER %s 0000 \" \"",
                                  LongName("blank", n).c_str()));
                 }},
        KindCase{"QuotaDrops", "Dropped a line that the server's quota",
                 "lines dropped for the server's quota", 1,
                 [](LogBoundTest& t, long) {
                   t.Configure([](Settings& settings) {
                     settings.quota = ServerQuota{1, 5, 40, 160};
                   });
                   t.bot.Send("/me waves\r\n");
                 }}),
    [](const ::testing::TestParamInfo<KindCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(LogBoundTest, OverLongServerLinesAreCutToABurstThenAFewAMinute) {
  // A fresh connection, whose server sends nothing but lines too long for
  // the receive buffer, one a second for ten minutes.
  FakeConnection& flooded = platform.AddConnection();
  for (int i = 0; i < 600; ++i) {
    flooded.steps.push_back(testing::Bytes(std::string(5000, 'x') + "\n"));
    flooded.steps.push_back(testing::Idle());
  }
  // No login was sent, so no line of it waits for the server's answer.
  ASSERT_EQ(bot.Connect(), 1);
  bot.RunSession();
  int written = 0;
  int counts = 0;
  for (const std::string& line : LogMessages()) {
    if (line.starts_with("Dropped an over-long line")) ++written;
    if (line.ends_with(" more over-long lines from the server in the last "
                       "minute were not logged.")) {
      ++counts;
    }
  }
  EXPECT_GE(written, 10);
  EXPECT_LE(written, 10 + 600 / 20);
  EXPECT_GT(counts, 0);
}

}  // namespace
}  // namespace vex
