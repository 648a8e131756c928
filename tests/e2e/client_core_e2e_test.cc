// The bot's connection life seen from the server: login, join, reconnection
// and failed start-up, with the real binary over loopback.

#include <sys/wait.h>

#include <optional>
#include <string>

#include "e2e/e2e_support.h"
#include "gtest/gtest.h"

namespace vex::e2e {
namespace {

constexpr char kLoginLine[] = "\x03\x04Robo\r\nsecretpw\r\n";

TEST(ClientCoreE2eTest, SendsLoginThenJoinAndKeepsPasswordOutOfLog) {
  ScriptedServer server("127.0.0.2");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  // The home channel keeps its inner blank.
  bot.WriteFile("Vex.cfg",
                "username = Robo\n"
                "password = secretpw\n"
                "server = 127.0.0.2\n"
                "home = Main Hall\n"
                "userlist = users.lst\n");
  bot.WriteFile("users.lst", "Master 100\n");
  ASSERT_TRUE(bot.Start()) << bot.error();

  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(server.ConfirmLogin(0)) << Printable(server.Received(0));
  const std::string expected = std::string(kLoginLine) + "/join Main Hall\r\n";
  ASSERT_TRUE(server.WaitForBytes(0, expected.size(), kPromptly))
      << Printable(server.Received(0));
  EXPECT_EQ(Printable(server.Received(0)), Printable(expected));

  ASSERT_TRUE(bot.WaitForLog("SendNow(): /join Main Hall", kPromptly))
      << bot.Log();
  EXPECT_EQ(bot.Log().find("secretpw"), std::string::npos) << bot.Log();
  EXPECT_EQ(bot.Stdout().find("secretpw"), std::string::npos);
  EXPECT_EQ(bot.Stderr().find("secretpw"), std::string::npos);
  // Every log line is a 24-character time, a blank and the message, ended
  // in CR LF.
  const std::string log = bot.Log();
  ASSERT_TRUE(log.ends_with("\r\n")) << Printable(log);
  size_t start = 0;
  for (size_t end = log.find("\r\n"); end != std::string::npos;
       end = log.find("\r\n", start)) {
    const std::string line = log.substr(start, end - start);
    EXPECT_GT(line.size(), 25u) << Printable(line);
    EXPECT_EQ(line.find('\n'), std::string::npos) << Printable(line);
    EXPECT_EQ(line.substr(24, 1), " ") << Printable(line);
    start = end + 2;
  }
}

TEST(ClientCoreE2eTest, ReconnectsAtOnceAfterLongConnection) {
  ScriptedServer server("127.0.0.3");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", BasicConfig(server.address()));
  bot.WriteFile("users.lst", "");
  ASSERT_TRUE(bot.Start()) << bot.error();

  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(server.ConfirmLogin(0));
  ASSERT_TRUE(server.WaitForText(0, "/join Main\r\n", kPromptly));
  // Comfortably past the 5 seconds that make a connection count as healthy,
  // whatever the rounding of the bot's clock.
  std::this_thread::sleep_until(server.AcceptedAt(0) + milliseconds(6500));
  server.Close(0);
  const auto closedAt = Clock::now();

  ASSERT_TRUE(server.WaitForConnections(2, kPromptly)) << bot.Log();
  // A healthy connection is followed by a new attempt without the 5-second
  // pause; anything shorter than that pause shows it was skipped.
  EXPECT_LT(server.AcceptedAt(1) - closedAt, seconds(4)) << bot.Log();
  const std::string relogin = std::string(kLoginLine) + "/join Main\r\n";
  ASSERT_TRUE(server.ConfirmLogin(1));
  ASSERT_TRUE(server.WaitForBytes(1, relogin.size(), kPromptly));
  EXPECT_EQ(Printable(server.Received(1)), Printable(relogin));

  const std::string log = bot.Log();
  EXPECT_EQ(CountOccurrences(log, "recv() returned 0"), 1u) << log;
  EXPECT_EQ(CountOccurrences(log, "Attempting to connect..."), 2u) << log;
  EXPECT_EQ(CountOccurrences(log, "Connect() failed."), 0u) << log;
  EXPECT_LT(log.find("recv() returned 0"),
            log.rfind("Attempting to connect..."))
      << log;
}

TEST(ClientCoreE2eTest, PausesBeforeReconnectingAfterShortConnection) {
  ScriptedServer server("127.0.0.4");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", BasicConfig(server.address()));
  bot.WriteFile("users.lst", "");
  ASSERT_TRUE(bot.Start()) << bot.error();

  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  server.Close(0);
  const auto closedAt = Clock::now();

  ASSERT_TRUE(server.WaitForConnections(2, kPromptly)) << bot.Log();
  // The documented pause is 5 seconds; allow for the clock's rounding.
  EXPECT_GE(server.AcceptedAt(1) - closedAt, milliseconds(4500)) << bot.Log();
  // The new connection is a full login again.
  ASSERT_TRUE(server.ConfirmLogin(1));
  ASSERT_TRUE(server.WaitForText(1, "/join Main\r\n", kPromptly))
      << Printable(server.Received(1));
  EXPECT_TRUE(server.Received(1).starts_with(kLoginLine))
      << Printable(server.Received(1));
}

struct StartUpFailure {
  const char* name;
  bool writeConfig;
  const char* configTail;    // appended to lines that name no user list
  const char* userListName;  // nullptr: no user list file is written
  const char* reason;        // expected on stderr
};

// Runs the bot in a fresh directory set up as `c` says and checks that it
// ends at once with status 1, nothing on stdout, one line on stderr that
// gives the reason, and no connection attempt.
void ExpectFailedStartUp(const StartUpFailure& c, const std::string& address) {
  SCOPED_TRACE(c.name);
  BotProcess bot;
  if (c.writeConfig) {
    bot.WriteFile("Vex.cfg", "username = Robo\npassword = secretpw\nserver = " +
                                 address + "\nhome = Main\n" + c.configTail);
  }
  if (c.userListName) bot.WriteFile(c.userListName, "Master 100\n");
  std::filesystem::create_directory(bot.workDir() / "lists");
  ASSERT_TRUE(bot.Start()) << bot.error();

  const std::optional<int> status = bot.WaitForExit(kPromptly);
  ASSERT_TRUE(status.has_value()) << "still running; log:\n"
                                  << Printable(bot.Log());
  ASSERT_TRUE(WIFEXITED(*status)) << "wait status " << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(bot.Stdout(), "");
  const std::string err = bot.Stderr();
  EXPECT_EQ(CountOccurrences(err, "\n"), 1u) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
  EXPECT_NE(err.find(c.reason), std::string::npos)
      << "stderr lacks \"" << c.reason << "\": " << err;
  EXPECT_EQ(bot.Log().find("Attempting to connect"), std::string::npos)
      << Printable(bot.Log());
}

TEST(ClientCoreE2eTest, FailedStartUpExitsWithReasonAndNoConnection) {
  ScriptedServer server("127.0.0.5");
  ASSERT_TRUE(server.listening()) << server.error();
  const StartUpFailure cases[] = {
      {"no Vex.cfg", false, "", "users.lst", "Vex.cfg"},
      // The file the commands once saved to does not stand in for the key.
      {"no userlist key", true, "", "VexU.lst", "userlist"},
      {"user list file missing", true, "userlist = absent.lst\n", nullptr,
       "absent.lst"},
  };
  for (const StartUpFailure& c : cases) {
    ExpectFailedStartUp(c, server.address());
  }
  // Any connection would have been accepted before the process ended.
  EXPECT_EQ(server.ConnectionCount(), 0u);
}

TEST(ClientCoreE2eTest, UnreadableUserListStopsStartUp) {
  ScriptedServer server("127.0.0.10");
  ASSERT_TRUE(server.listening()) << server.error();
  ExpectFailedStartUp({"user list path names a directory", true,
                       "userlist = lists\n", nullptr, "lists"},
                      server.address());
  EXPECT_EQ(server.ConnectionCount(), 0u);
}

}  // namespace
}  // namespace vex::e2e
