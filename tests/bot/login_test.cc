// The login as a real server answers it: the home channel is joined only
// once the server confirms the login, and a refused or unconfirmed login is
// followed by a wait that doubles while logins keep failing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_client.h"

namespace vex {
namespace {

using ::vex::testing::Bytes;
using ::vex::testing::ClientTest;
using ::vex::testing::End;
using ::vex::testing::FakeConnection;
using ::vex::testing::Idle;
using ::vex::testing::Step;
using Lines = std::vector<std::string>;

constexpr char kLogin[] = "\x03\x04Robo\r\nhunter2\r\n";
constexpr char kBanner[] =
    "BOT or Telnet Connection from [127.0.0.1]\r\n"
    "\r\n"
    "Enter your account name and password.\r\n"
    "Sorry, there is no guest account.\r\n"
    "\r\n"
    "Username: Robo\r\n";

class LoginTest : public ClientTest {
 protected:
  LoginTest() {
    client.ApplySettings(
        vex::testing::ClientSettings("10.1.2.3", "Robo", "hunter2"));
    client.SetHomeChannel("Main");
  }

  // `steps`, then the server holds the connection for `idle` seconds.
  static std::vector<Step> Then(std::vector<Step> steps, int idle) {
    steps.insert(steps.end(), static_cast<size_t>(idle), Idle());
    steps.push_back(End());
    return steps;
  }

  // A connection on which the server refuses the login as a real one does,
  // then waits at its prompt.
  FakeConnection& AddRefusal(const char* refusal = "Login failed.") {
    return platform.AddConnection(
        Then({Bytes(std::string(kBanner) + "Password: \r\n" + refusal +
                    "\r\n\r\nUsername: ")},
             100));
  }

  FakeConnection& AddAcceptance() {
    return platform.AddConnection(
        Then({Bytes(std::string(kBanner) +
                    "Password: \r\n2010 NAME Robo\r\n"
                    "1007 CHANNEL \"Chat\"\r\n"
                    "1001 USER Robo 0010 [CHAT]\r\n"
                    "1019 ERROR \"Hello Robo, welcome!\"\r\n"
                    "1018 INFO \"\"\r\n"
                    "1005 TALK Robo 0010 \"You have no mail.\"\r\n"),
              Bytes("1007 CHANNEL \"Main\"\r\n")},
             10));
  }

  int Count(const std::string& message) const {
    int count = 0;
    for (const std::string& line : LogMessages()) {
      if (line == message) ++count;
    }
    return count;
  }
};

TEST_F(LoginTest, JoinsTheHomeChannelOnceTheServerConfirmsTheLogin) {
  FakeConnection& server = AddAcceptance();
  client.RunConnectionCycle();
  EXPECT_EQ(server.sent, std::string(kLogin) + "/join Main\r\n");
  EXPECT_EQ(client.channel().uniqueName(), "Robo");
  EXPECT_EQ(client.channel().name(), "Main");
  EXPECT_TRUE(platform.sleeps.empty());
}

TEST_F(LoginTest, AServerThatSaysNothingBeforeConfirmingStillWorks) {
  FakeConnection& server = platform.AddConnection(Then(
      {Bytes("2010 NAME Robo\r\n"), Bytes("1007 CHANNEL \"main\"\r\n")}, 40));
  client.RunConnectionCycle();
  EXPECT_EQ(server.sent, std::string(kLogin) + "/join Main\r\n");
  EXPECT_TRUE(platform.sleeps.empty());
}

TEST_F(LoginTest, ARefusedLoginIsLoggedClosedAndFollowedByAWait) {
  for (const char* refusal : {"Login failed.", "Account has no bot access."}) {
    SCOPED_TRACE(refusal);
    FakeConnection& server = AddRefusal(refusal);
    client.RunConnectionCycle();
    // Nothing after the login: the server would read it as an account name.
    EXPECT_EQ(server.sent, kLogin);
    EXPECT_TRUE(server.closed);
    EXPECT_EQ(
        Count(std::string("Login refused by the server: \"") + refusal + "\""),
        1);
  }
  EXPECT_EQ(platform.sleeps, (std::vector<int>{60, 120}));
  EXPECT_EQ(Count("Waiting 60 seconds before the next login attempt."), 1);
  EXPECT_EQ(Count("Waiting 120 seconds before the next login attempt."), 1);
  // The first prompt, completed by the echo of the name, is no refusal, and
  // no line of the server's dialogue is logged on its own.
  EXPECT_EQ(LogMessages().size(), 8u);
}

TEST_F(LoginTest, APasswordWithinTheRefusalHidesNoRefusal) {
  int refusals = 0;
  for (const char* secret : {"Login", "failed", "a"}) {
    SCOPED_TRACE(secret);
    client.ApplySettings(
        vex::testing::ClientSettings("10.1.2.3", "Robo", secret, "Main"));
    FakeConnection& server = AddRefusal();
    client.RunConnectionCycle();
    EXPECT_TRUE(server.closed);
    EXPECT_EQ(Count("Login refused by the server: \"Login failed.\""),
              ++refusals);
  }
  // Refused at once each time, not after the wait for a confirmation.
  EXPECT_EQ(platform.sleeps, (std::vector<int>{60, 120, 240}));
}

TEST_F(LoginTest, TheWaitDoublesToHalfAnHourAndAConfirmedLoginResetsIt) {
  for (int i = 0; i < 7; ++i) AddRefusal();
  AddAcceptance();
  AddRefusal();
  for (int i = 0; i < 9; ++i) client.RunConnectionCycle();
  EXPECT_EQ(platform.sleeps,
            (std::vector<int>{60, 120, 240, 480, 960, 1800, 1800, 60}));
}

TEST_F(LoginTest, AnUnconfirmedLoginEndsAfterThirtySecondsQuotingTheServer) {
  struct Case {
    std::string says;
    std::string logged;
    std::string password = "hunter2";
  };
  const Case kCases[] = {
      {std::string(kBanner) + "Password: ",
       "No login confirmation from the server within 30 seconds; its last "
       "words: \"BOT or Telnet Connection from [127.0.0.1]\" \"Enter your "
       "account name and password.\" \"Sorry, there is no guest account.\" "
       "\"Username: Robo\" \"Password:\""},
      {"",
       "No login confirmation from the server within 30 seconds; it said "
       "nothing."},
      // The password never reaches the log, even when the server repeats it.
      {"Password: hunter2\r\nhunter2hunter2",
       "No login confirmation from the server within 30 seconds; its last "
       "words: \"Password: (password)\" \"(password)(password)\""},
      // A password found within the mask itself is masked once, and the
      // search ends.
      {"Password: word\r\nwordy",
       "No login confirmation from the server within 30 seconds; its last "
       "words: \"Pass(password): (password)\" \"(password)y\"",
       "word"},
  };
  for (const Case& c : kCases) {
    vex::testing::FakePlatform net;
    vex::testing::TempDir scratch;
    ChatClient plain(net);
    plain.OpenLog(scratch.File("Vex.log").c_str());
    plain.ApplySettings(
        vex::testing::ClientSettings("10.1.2.3", "Robo", c.password));
    std::vector<Step> says;
    if (!c.says.empty()) says.push_back(Bytes(c.says));
    FakeConnection& server = net.AddConnection(Then(says, 100));
    const int64_t start = net.monotonic;
    plain.RunConnectionCycle();
    const std::string log = vex::testing::ReadFile(scratch.File("Vex.log"));
    EXPECT_NE(log.find(c.logged + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    EXPECT_TRUE(server.closed);
    EXPECT_EQ(server.sent, "\x03\x04Robo\r\n" + c.password + "\r\n");
    // 30 seconds of waiting for the confirmation, then the first wait.
    EXPECT_EQ(net.monotonic - start, 30 + 60);
  }
}

}  // namespace
}  // namespace vex
