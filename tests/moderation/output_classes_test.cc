// What the bot says, judged by what each line is for: a master's answers
// first and whole, bans on time and none lost below their bound, and every
// line within the server's longest line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/format.h"
#include "core/output_scheduler.h"
#include "core/server_quota.h"
#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;

class OutputClassesTest : public BotTest {
 protected:
  OutputClassesTest() {
    Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
    bot.SetHomeChannel("Main");
    bot.AddAccess("*lamer*", 0, 0);
    bot.AddAccess("Owner", 0, 100);
    ConnectBot();
    EnterChannel({"Owner", "Ann"}, 0x02);
    Event("1004 WHISPER Owner 0000 \"validate Secret\"");
    DrainQueue();
    NewOutput();
    start_ = connection->sent.size();
  }

  // A second of the receive loop.
  void Tick() {
    platform.Advance(1);
    bot.FlushQueue();
    bot.OnIdle();
  }

  // The lines the bot sent, each with its line end.
  std::vector<std::string> SentLines() {
    std::vector<std::string> lines;
    const std::string& sent = connection->sent;
    for (size_t start = start_; start < sent.size();) {
      const size_t end = sent.find('\n', start);
      lines.push_back(sent.substr(start, end - start + 1));
      start = end + 1;
    }
    return lines;
  }

  // Where the test's own output begins.
  size_t start_ = 0;
};

TEST_F(OutputClassesTest, AMasterIsAnsweredAtOnceDuringAWaveOfBans) {
  for (int i = 0; i < 300; ++i) {
    Event(Format("1002 JOIN lamer%d 0010 [CHAT]", i));
    Event(Format("1003 LEAVE lamer%d 0000", i));
  }
  for (int second = 0; second < 10; ++second) Tick();
  const size_t before = connection->sent.size();
  Event("1004 WHISPER Owner 0000 \"where\"");
  int waited = 0;
  while (connection->sent.find("/w Owner I am in channel Main", before) ==
         std::string::npos) {
    Tick();
    ++waited;
    ASSERT_LT(waited, 60);
  }
  // As soon as pacing lets the next line leave.
  EXPECT_LE(waited, 2);
  // Every ban goes out in the end, none lost, each once.
  for (int second = 0; second < 700; ++second) Tick();
  const std::string& sent = connection->sent;
  for (int i = 0; i < 300; ++i) {
    const std::string ban = Format("/ban lamer%d\r\n", i);
    const size_t at = sent.find(ban);
    EXPECT_NE(at, std::string::npos) << ban;
    EXPECT_EQ(sent.find(ban, at + 1), std::string::npos) << ban;
  }
  for (const std::string& line : LogMessages()) {
    EXPECT_FALSE(line.starts_with("Dropped ")) << line;
  }
}

TEST_F(OutputClassesTest, BansPastTheirBoundAreCountedInTheLog) {
  constexpr int kJoins = 1100;
  for (int i = 0; i < kJoins; ++i) {
    Event(Format("1002 JOIN lamer%d 0010 [CHAT]", i));
    Event(Format("1003 LEAVE lamer%d 0000", i));
  }
  const int sent = static_cast<int>(
      SentLines().size());  // what pacing let out at once: bans only
  ASSERT_EQ(bot.output().Waiting(),
            static_cast<int>(OutputScheduler::kMaxModerationLines));
  bot.OnIdle();
  const long long dropped =
      kJoins - sent -
      static_cast<long long>(OutputScheduler::kMaxModerationLines);
  const std::string expected = Format(
      "Dropped %lld lines of the bot's own moderation: 1024 were waiting; a "
      "shitlisted user is banned when he next joins.",
      dropped);
  int reports = 0;
  for (const std::string& line : LogMessages()) {
    if (line == expected) ++reports;
  }
  EXPECT_EQ(reports, 1);
  // The user is banned when he next joins, once there is room again.
  for (int second = 0; second < 10; ++second) Tick();
  EXPECT_EQ(connection->sent.find("/ban lamer1099\r\n"), std::string::npos);
  Event("1002 JOIN lamer1099 0010 [CHAT]");
  for (int second = 0; second < 2200; ++second) Tick();
  EXPECT_NE(connection->sent.find("/ban lamer1099\r\n"), std::string::npos);
}

TEST_F(OutputClassesTest, SmallTalkWaitsBehindAMastersAnswer) {
  // Talk that draws replies fills the queue first.
  for (int i = 0; i < 5; ++i) {
    Event(Format("1004 WHISPER Guest%d 0000 \"hi robo\"", i));
  }
  Event("1004 WHISPER Owner 0000 \"userlist\"");
  Event("1004 WHISPER Owner 0000 \"where\"");
  Event("1004 WHISPER Owner 0000 \"where\"");
  for (int second = 0; second < 60; ++second) Tick();
  std::vector<std::string> answers;
  std::vector<std::string> order;
  for (const std::string& line : SentLines()) {
    if (line.starts_with("/w Owner ")) answers.push_back(line);
    order.push_back(line.starts_with("/w Owner ") ? "owner" : "guest");
  }
  EXPECT_EQ(answers, (std::vector<std::string>{
                         "/w Owner access List:\r\n",
                         "/w Owner Owner 100\r\n",
                         "/w Owner *lamer* 0\r\n",
                         "/w Owner End of Access List.\r\n",
                         "/w Owner I am in channel Main\r\n",
                         "/w Owner I am in channel Main\r\n",
                     }));
  // The first greeting left at once, before the master spoke; his answers
  // come before the rest of them.
  EXPECT_EQ(order, (std::vector<std::string>{"guest", "owner", "owner", "owner",
                                             "owner", "owner", "owner", "guest",
                                             "guest", "guest", "guest"}));
}

TEST_F(OutputClassesTest, EveryLineFitsTheServersLongestLine) {
  Configure([](Settings& settings) {
    settings.quota = ServerQuota{4, 5, 40, 160};
  });
  Event("1004 WHISPER Owner 0000 \"help\"");
  Event("1004 WHISPER Owner 0000 \"say " + std::string(200, 's') + "\"");
  // A listed pattern too long for one line with its level, for a master
  // with a long name.
  const std::string master(40, 'm');
  bot.AddAccess(master, 0, 100);
  Event("1004 WHISPER " + master + " 0000 \"validate Secret\"");
  bot.AddAccess(std::string(115, 'p'), 0, 20);
  Event("1004 WHISPER " + master + " 0000 \"userlist\"");
  for (int second = 0; second < 120; ++second) Tick();
  std::string help;
  int helpLines = 0;
  bool cutSayTold = false;
  for (const std::string& line : SentLines()) {
    EXPECT_LE(line.size() - 2, 160u) << line;
    if (line.starts_with("/w Owner Your commands") ||
        (helpLines > 0 && help.find("tells more.") == std::string::npos)) {
      help += line.substr(9, line.size() - 11) + " ";
      ++helpLines;
    }
    if (line ==
        "/w Owner The server takes at most 160 characters a line; the "
        "rest was cut.\r\n") {
      cutSayTold = true;
    }
  }
  // The help arrives whole, over two lines, every command named.
  EXPECT_EQ(helpLines, 2);
  for (const char* command : {"validate", "useradd", "userdel", "shitadd",
                              "shitlist", "shitdel", "help", "status"}) {
    EXPECT_NE(help.find(std::string(" ") + command + " "), std::string::npos)
        << command << " in " << help;
  }
  EXPECT_NE(help.find("- \"help <command>\" tells more."), std::string::npos);
  EXPECT_NE(connection->sent.find(std::string(160, 's') + "\r\n"),
            std::string::npos);
  EXPECT_TRUE(cutSayTold);
  // Wrapped at the blank: the pattern on one line, its level on the next.
  EXPECT_NE(connection->sent.find("/w " + master + " " + std::string(115, 'p') +
                                  "\r\n/w " + master + " 20\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vex
