// What the signals ask of the bot: SIGHUP a fresh log and the user list as
// the file holds it now, SIGTERM and SIGINT a clean stop, also out of the
// longest pause.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bot_fixture.h"
#include "support/fake_platform.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;
using ::vex::testing::Idle;
using ::vex::testing::ReadFile;
using ::vex::testing::WriteFile;

// The log's messages in `path`, without their time stamps.
std::vector<std::string> MessagesIn(const std::string& path) {
  std::vector<std::string> messages;
  const std::string log = ReadFile(path);
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    messages.push_back(log.substr(at + 25, end - at - 25));
  }
  return messages;
}

class SignalsTest : public BotTest {
 protected:
  void HangUp() {
    platform.pendingSignals.hangUp = true;
    EXPECT_FALSE(bot.ServiceSignals());
  }
};

TEST_F(SignalsTest, HangUpReopensTheLogAndReloadsTheUserList) {
  bot.AddAccess("Owner", 0, 100);
  bot.AddAccess("Gone", 0, 80);
  bot.mutableSeenList().Add("Owner", 0x10, 50);
  bot.mutableSeenList().SetValidated("Owner");
  bot.Log("before the rotation");
  // logrotate moves the log away; the owner edits the list by hand.
  std::filesystem::rename(logPath, logPath + ".1");
  WriteFile(bot.settings().userListPath, "Owner 100\nAnn 75\nBob high\n");
  HangUp();

  EXPECT_EQ(MessagesIn(logPath + ".1"),
            std::vector<std::string>{"before the rotation"});
  EXPECT_EQ(MessagesIn(logPath),
            (std::vector<std::string>{
                "Reopened the log.",
                "Skipped " + bot.settings().userListPath +
                    " line 3: the level \"high\" of \"Bob\" is not a whole "
                    "number.",
                "Reloaded the user list from " + bot.settings().userListPath +
                    ": 2 entries."}));
  EXPECT_EQ(bot.accessList().LevelOf("Ann"), 75);
  EXPECT_EQ(bot.accessList().Find("Gone"), nullptr);
  EXPECT_EQ(bot.accessList().LevelOf("Bob"), 50);
  // Validations live on.
  EXPECT_EQ(bot.WhisperLevel("Owner"), 100);
  EXPECT_FALSE(bot.stopRequested());
}

TEST_F(SignalsTest, AUserListThatCannotBeReadIsKeptInMemory) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&data, &size);
  bot.TellProblemsOn(stream);
  bot.AddAccess("Owner", 0, 100);
  HangUp();
  EXPECT_EQ(bot.accessList().LevelOf("Owner"), 100);
  const std::string why =
      "Cannot reload the user list: cannot open " +
      bot.settings().userListPath +
      ": No such file or directory; keeping the 1 entry in memory.";
  EXPECT_EQ(LogMessages().back(), why);
  // The owner who sent the signal hears of it in the journal too.
  bot.TellProblemsOn(nullptr);
  std::fclose(stream);
  EXPECT_EQ(std::string(data, size), why + "\n");
  std::free(data);
}

TEST_F(SignalsTest, ALogThatCannotBeReopenedGoesOnWhereItWas) {
  std::filesystem::rename(logPath, logPath + ".1");
  std::filesystem::create_directory(logPath);
  WriteFile(bot.settings().userListPath, "");
  HangUp();
  bot.Log("still here");
  const std::vector<std::string> old = MessagesIn(logPath + ".1");
  ASSERT_EQ(old.size(), 3u);
  EXPECT_EQ(old[0], "Cannot reopen " + logPath +
                        ": Is a directory; the log goes on where it was.");
  EXPECT_EQ(old[2], "still here");
}

TEST_F(SignalsTest, StopEndsTheSessionAndTheCycleWithoutAPause) {
  platform.AddConnection({Idle(), Idle(), Idle()});
  platform.pendingSignals.stop = true;
  bot.RunConnectionCycle();
  EXPECT_TRUE(bot.stopRequested());
  EXPECT_TRUE(platform.sleeps.empty());
  EXPECT_EQ(platform.openSockets, 0);
  EXPECT_EQ(platform.connections[0]->steps.size(), 2u);  // one wait, then out
  EXPECT_EQ(LogMessages().back(), "Stopping");
  // Further signals change nothing, and say nothing more.
  platform.pendingSignals.stop = true;
  EXPECT_TRUE(bot.ServiceSignals());
  EXPECT_EQ(LogMessages().back(), "Stopping");
}

TEST_F(SignalsTest, AStopThatComesWithAHangUpSkipsTheReload) {
  bot.AddAccess("Owner", 0, 100);
  WriteFile(bot.settings().userListPath, "Ann 75\n");
  platform.pendingSignals.hangUp = true;
  platform.pendingSignals.stop = true;
  EXPECT_TRUE(bot.ServiceSignals());
  // A large list would take long to read for nothing.
  EXPECT_EQ(LogMessages(), std::vector<std::string>{"Stopping"});
  EXPECT_EQ(bot.accessList().LevelOf("Ann"), 50);
  EXPECT_EQ(bot.accessList().LevelOf("Owner"), 100);
}

TEST_F(SignalsTest, StopCutsTheLongestPauseShort) {
  platform.signalInNextSleep = Platform::Signals{false, true};
  const int64_t before = platform.monotonic;
  bot.SleepSeconds(30 * 60);
  EXPECT_EQ(platform.monotonic - before, 1);
  EXPECT_EQ(platform.sleeps, std::vector<int>{1800});
  EXPECT_TRUE(bot.stopRequested());
}

// Between failed connection attempts too: no second attempt follows.
TEST_F(SignalsTest, StopBetweenConnectionAttemptsEndsTheSeries) {
  platform.AddRefusal();
  platform.signalInNextSleep = Platform::Signals{false, true};
  EXPECT_EQ(bot.ConnectAndJoin(), 0);
  EXPECT_EQ(platform.connectAddresses.size(), 1u);
  EXPECT_TRUE(bot.stopRequested());
}

TEST_F(SignalsTest, HangUpDuringAPauseDoesNotShortenIt) {
  WriteFile(bot.settings().userListPath, "Ann 75\n");
  platform.signalInNextSleep = Platform::Signals{true, false};
  const int64_t before = platform.monotonic;
  bot.SleepSeconds(60);
  EXPECT_EQ(platform.monotonic - before, 60);
  EXPECT_EQ(platform.sleeps, (std::vector<int>{60, 59}));
  EXPECT_EQ(bot.accessList().LevelOf("Ann"), 75);
  EXPECT_FALSE(bot.stopRequested());
}

}  // namespace
}  // namespace vex
