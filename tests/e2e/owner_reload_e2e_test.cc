// What the owner meets while the bot runs: problems told on standard error
// as well as in the log, a reload of Vex.cfg that keeps everyone validated,
// and hand edits of the user list that a command's save keeps.

#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "gtest/gtest.h"

namespace vex::e2e {
namespace {

// Robo on `address`, with the access password `access` and more lines.
std::string Config(const std::string& address, const std::string& access,
                   const std::string& more = "") {
  return BasicConfig(address, "accesspassword = " + access + "\n" + more);
}

// Connects, confirms the login, puts the bot in Main and validates Owner.
void LogInAndValidate(ScriptedServer& server, BotProcess& bot,
                      const std::string& access) {
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(server.ConfirmLogin(0));
  ASSERT_TRUE(server.WaitForText(0, "/join Main\r\n", kPromptly));
  ASSERT_TRUE(server.SendLines(
      0, {"1007 CHANNEL \"Main\"", "1001 USER Robo 0012 [CHAT]",
          "1004 WHISPER Owner 0010 \"validate " + access + "\""}));
  ASSERT_TRUE(
      server.WaitForText(0, "/w Owner Authentication Accepted.\r\n", kPromptly))
      << bot.Log();
}

TEST(OwnerReloadE2eTest, HangUpTakesTheNewSettingsAndKeepsValidations) {
  ScriptedServer server("127.0.0.128");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", Config(server.address(), "letmein"));
  bot.WriteFile("users.lst", "Owner 100\nAnn 75\n");
  LogInAndValidate(server, bot, "letmein");

  // A new access password, and a quota of two units in ten seconds.
  bot.WriteFile("Vex.cfg", Config(server.address(), "open-sesame",
                                  "quota = 2 10 40 160\n"));
  bot.Signal(SIGHUP);
  ASSERT_TRUE(bot.WaitForLog("Reloaded Vex.cfg", kPromptly)) << bot.Log();
  const std::string log = bot.Log();
  EXPECT_NE(log.find("accesspassword"), std::string::npos) << log;
  EXPECT_NE(log.find("quota"), std::string::npos) << log;
  // A password's value never reaches the log.
  EXPECT_EQ(log.find("open-sesame"), std::string::npos) << log;
  EXPECT_EQ(log.find("letmein"), std::string::npos) << log;

  // The old password no longer opens the door, the new one does.
  ASSERT_TRUE(
      server.SendLines(0, {"1004 WHISPER Ann 0010 \"validate letmein\"",
                           "1004 WHISPER Ann 0010 \"validate open-sesame\""}));
  ASSERT_TRUE(
      server.WaitForText(0, "/w Ann Authentication Accepted.\r\n", kPromptly))
      << server.Received(0);
  EXPECT_EQ(server.CountLines(0, "/w Ann Authentication Accepted.\r\n"), 1u);

  // Owner validated before the reload and still commands. Without a quota
  // the three lines would be out within four seconds; two units in ten
  // seconds keep the first and the third eleven seconds apart.
  const size_t before = server.CountLines(0, "loud");
  ASSERT_TRUE(server.SendLines(0, {"1004 WHISPER Owner 0010 \"say loud 1\"",
                                   "1004 WHISPER Owner 0010 \"say loud 2\"",
                                   "1004 WHISPER Owner 0010 \"say loud 3\""}));
  ASSERT_TRUE(server.WaitForLineCount(0, "loud", before + 1, seconds(30)))
      << server.Received(0);
  const auto firstAt = Clock::now();
  ASSERT_TRUE(server.WaitForLineCount(0, "loud", before + 3, seconds(40)))
      << server.Received(0);
  EXPECT_GT(Clock::now() - firstAt, seconds(9));
  EXPECT_TRUE(bot.running());
}

TEST(OwnerReloadE2eTest, ARefusedLoginIsToldOnStandardErrorOncePerAttempt) {
  ScriptedServer server("127.0.0.129");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", Config(server.address(), "letmein"));
  bot.WriteFile("users.lst", "Owner 100\n");
  ASSERT_TRUE(bot.Start()) << bot.error();
  const std::string refused = "Login refused by the server: \"Login failed.\"";
  for (size_t attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(server.WaitForConnections(attempt + 1, seconds(90)));
    ASSERT_TRUE(server.WaitForText(attempt, "secretpw\r\n", kPromptly));
    // The server says it twice; one attempt is one line all the same.
    ASSERT_TRUE(server.SendLines(attempt, {"Login failed.", "Login failed."}));
    ASSERT_TRUE(bot.WaitForLog("Waiting", kPromptly)) << bot.Log();
    ASSERT_TRUE(server.WaitForClosed(attempt, kPromptly));
    EXPECT_EQ(CountOccurrences(bot.Stderr(), refused + "\n"), attempt + 1)
        << bot.Stderr();
    EXPECT_EQ(CountOccurrences(bot.Log(), refused + "\r\n"), attempt + 1);
  }
  EXPECT_EQ(CountOccurrences(bot.Stderr(), "\n"), 2u) << bot.Stderr();
}

TEST(OwnerReloadE2eTest, AHandEditLivesThroughACommandsSave) {
  ScriptedServer server("127.0.0.130");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", Config(server.address(), "letmein"));
  bot.WriteFile("users.lst", "Owner 100\n");
  LogInAndValidate(server, bot, "letmein");

  // The owner adds Bob with an editor and sends no SIGHUP.
  const std::string edited = "Owner 100\n; by hand\nBob 75\n";
  bot.WriteFile("users.lst", edited);
  ASSERT_TRUE(
      server.SendLines(0, {"1004 WHISPER Owner 0010 \"useradd Ann 75\""}));
  ASSERT_TRUE(
      server.WaitForText(0, "/w Owner Added Ann, Level 75\r\n", kPromptly))
      << server.Received(0);
  ASSERT_TRUE(bot.WaitForLog("changed on disk", kPromptly)) << bot.Log();

  const std::string saved = bot.ReadFile("users.lst");
  EXPECT_NE(saved.find("Owner 100\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Bob 75\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Ann 75\r\n"), std::string::npos) << saved;
  EXPECT_LT(saved.find("Bob 75"), saved.find("Ann 75")) << saved;
  EXPECT_EQ(bot.ReadFile("users.lst.bak"), edited);

  // Bob counts at once, and the owner still commands.
  ASSERT_TRUE(server.SendLines(0, {"1004 WHISPER Owner 0010 \"userlist\""}));
  ASSERT_TRUE(
      server.WaitForText(0, "/w Owner End of Access List.\r\n", kPromptly));
  EXPECT_EQ(server.CountLines(0, "/w Owner Bob 75\r\n"), 1u);
  EXPECT_EQ(server.CountLines(0, "/w Owner Ann 75\r\n"), 1u);
}

}  // namespace
}  // namespace vex::e2e
