// Keeping to the home channel: a bot that the server takes out of it (a
// kick leaves it in no channel, a ban sends it to "The Void") goes back
// after 5 seconds, and while the server keeps refusing, tries again with
// pauses that double up to 10 minutes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/recording_client.h"

namespace vex {
namespace {

using ::vex::testing::Bytes;
using ::vex::testing::ClientTest;
using ::vex::testing::End;
using ::vex::testing::Idle;
using ::vex::testing::Step;

constexpr char kInMain[] =
    "2010 NAME Robo\r\n1007 CHANNEL \"Main\"\r\n"
    "1001 USER Robo 0000 [CHAT]\r\n1001 USER Ann 0000 [CHAT]\r\n";

class HomeChannelTest : public ClientTest {
 protected:
  HomeChannelTest() {
    client.ApplySettings(
        vex::testing::ClientSettings("10.1.2.3", "Robo", "pw"));
    client.SetHomeChannel("Main");
  }

  // Serves one connection: `events` once in Main, then `idle` seconds.
  std::string Serve(const std::string& events, int idle,
                    const std::string& later = "") {
    std::vector<Step> steps = {Bytes(kInMain), Bytes(events)};
    steps.insert(steps.end(), static_cast<size_t>(idle), Idle());
    if (!later.empty()) {
      steps.push_back(Bytes(later));
      steps.insert(steps.end(), 700, Idle());
    }
    steps.push_back(End());
    auto& server = platform.AddConnection(steps);
    client.RunConnectionCycle();
    return server.sent;
  }

  static int Joins(const std::string& sent) {
    int joins = 0;
    for (size_t at = 0;
         (at = sent.find("/join Main\r\n", at)) != std::string::npos; ++at) {
      ++joins;
    }
    return joins;
  }
};

TEST_F(HomeChannelTest, AKickedBotReturnsAfterFiveSecondsThenEverLessOften) {
  // Tries 5 seconds after the kick, then after pauses of 10, 20, 40, 80,
  // 160, 320 and 600 seconds, and 600 again.
  struct Case {
    int seconds;
    int tries;
  };
  const Case kCases[] = {{4, 0},    {5, 1},    {14, 1},  {15, 2},  {35, 3},
                         {75, 4},   {155, 5},  {315, 6}, {634, 6}, {635, 7},
                         {1234, 7}, {1235, 8}, {1835, 9}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seconds);
    const std::string sent = Serve(
        "1018 INFO \"Robo has been kicked by Ann (bye).\"\r\n"
        "1003 LEAVE Robo 0000\r\n",
        c.seconds);
    // The join after the login, and one for each try.
    EXPECT_EQ(Joins(sent), 1 + c.tries);
    if (c.seconds < 5) {
      EXPECT_EQ(client.channel().name(), "");
      EXPECT_EQ(client.channel().roster().Count(), 0);
    }
  }
}

TEST_F(HomeChannelTest, EachTryIsLoggedAndTheReturnEndsTheTries) {
  const std::string sent = Serve(
      "1018 INFO \"Robo has been banned by Ann.\"\r\n"
      "1007 CHANNEL \"The Void\"\r\n",
      16, "1007 CHANNEL \"main\"\r\n");
  EXPECT_EQ(Joins(sent), 3);
  int tries = 0;
  for (const std::string& line : LogMessages()) {
    if (line.starts_with("Rejoining the home channel")) ++tries;
  }
  EXPECT_EQ(tries, 2);
  const std::vector<std::string> log = LogMessages();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Rejoining the home channel Main (try 2; the next in "
                      "20 seconds if this one fails)."),
            log.end());
  EXPECT_EQ(client.channel().name(), "main");
}

TEST_F(HomeChannelTest, TheLobbyAtLoginIsNoReasonToTryAgain) {
  std::vector<Step> steps = {Bytes("2010 NAME Robo\r\n1007 CHANNEL \"Chat\"\r\n"
                                   "1001 USER Robo 0010 [CHAT]\r\n"),
                             Idle(), Idle(),
                             Bytes("1007 CHANNEL \"Main\"\r\n")};
  steps.insert(steps.end(), 60, Idle());
  steps.push_back(End());
  auto& server = platform.AddConnection(steps);
  client.RunConnectionCycle();
  EXPECT_EQ(Joins(server.sent), 1);
}

TEST_F(HomeChannelTest, ABotWithoutAHomeChannelStaysWhereItIsPut) {
  client.SetHomeChannel("");
  std::vector<Step> steps = {
      Bytes("2010 NAME Robo\r\n1007 CHANNEL \"Chat\"\r\n"
            "1001 USER Robo 0010 [CHAT]\r\n")};
  steps.insert(steps.end(), 300, Idle());
  steps.push_back(Bytes("1003 LEAVE Robo 0000\r\n"));
  steps.insert(steps.end(), 300, Idle());
  steps.push_back(End());
  auto& server = platform.AddConnection(steps);
  client.RunConnectionCycle();
  // The one join of the login, as the configuration asks, and no other.
  EXPECT_EQ(server.sent, "\x03\x04Robo\r\npw\r\n/join \r\n");
}

}  // namespace
}  // namespace vex
