#ifndef VEX_TESTS_SUPPORT_BOT_FIXTURE_H_
#define VEX_TESTS_SUPPORT_BOT_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bot/chat_bot.h"
#include "core/settings.h"
#include "moderation/command_table.h"
#include "support/fake_platform.h"

namespace vex::testing {

// A scratch directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);

// A bot whose output a test may put into a given state first (a booked
// pacing clock, lines waiting), which no real path reaches without sending,
// and whose lists and last speaker a test may set up directly.
class TestBot : public ChatBot {
 public:
  using ChatBot::ChatBot;
  using ChatBot::mutableAccessList;
  using ChatBot::mutableConversation;
  using ChatBot::mutableSeenList;
  using ChatClient::mutableOutput;
  using ChatClient::SetLastSpeaker;
};

// A whole bot on the fake platform, its log in a scratch directory, the
// reply generator back at its start-up state, its own name Robo and its
// user list file users.lst in the scratch directory.
class BotTest : public ::testing::Test {
 protected:
  BotTest();
  ~BotTest() override;

  // Gives the bot an open fake connection so that what it sends is kept.
  FakeConnection& ConnectBot();
  // The bot's settings as they are, changed by `change`, taken again.
  void Configure(const std::function<void(Settings&)>& change);
  // Everything the bot has produced on the current connection: the bytes it
  // sent followed by the lines still waiting in its queue.
  std::string Output();
  // What Output() has gained since the previous call.
  std::string NewOutput();
  // The lines of Output(), each with its line end.
  std::vector<std::string> OutputLines();
  // The log's messages, without their time stamps and line ends.
  std::vector<std::string> LogMessages();
  std::string LogText();
  // Lets time pass until every waiting line has been sent.
  void DrainQueue();
  // Dispatches one event line as the receive loop would.
  int Event(const std::string& line);
  // The bot's own name as the server would report it.
  void SetOwnName(const std::string& name);
  // Puts the bot in a channel with these users (the bot is added as "Robo"
  // with `botFlags`).
  void EnterChannel(const std::vector<std::string>& others,
                    int32_t botFlags = 0);

  TempDir dir;
  FakePlatform platform;
  CommandTable commands;
  TestBot bot{platform, commands};
  std::string logPath;
  FakeConnection* connection = nullptr;

 private:
  size_t outputSeen_ = 0;
};

}  // namespace vex::testing

#endif  // VEX_TESTS_SUPPORT_BOT_FIXTURE_H_
