/*
 * Runs a whole bot against a fake platform with its files in a scratch directory. Construction
 * resets the shared reply generator, opens the log, registers the commands and sets name and
 * settings. A test may then connect, feeds in server event lines, and reads back log or output,
 * where sent bytes and queued lines form one text.
 */
#include "support/bot_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "conversation/reply_generator.h"
#include "core/format.h"
#include "moderation/command_handlers.h"
#include "support/waiting_lines.h"

namespace vex::testing {

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place, so it needs a writable buffer. The pointer it returns is
  // into that buffer, hence the copy into path_.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vex-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // With an error_code a failed removal is reported, not thrown; an exception leaving a destructor
  // would end the test process.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

BotTest::BotTest() {
  TheReplyGenerator() = ReplyGenerator();
  logPath = dir.File("Vex.log");
  bot.OpenLog(logPath.c_str());
  RegisterCommands(commands);
  SetOwnName("Robo");
  Configure([&](Settings& settings) {
    settings.userListPath = dir.File("users.lst");
  });
}

void BotTest::Configure(const std::function<void(Settings&)>& change) {
  Settings settings = bot.settings();
  change(settings);
  bot.ApplySettings(settings);
}

BotTest::~BotTest() { TheReplyGenerator() = ReplyGenerator(); }

FakeConnection& BotTest::ConnectBot() {
  connection = &platform.AddConnection();
  bot.Connect();
  return *connection;
}

std::string BotTest::Output() {
  std::string all = connection != nullptr ? connection->sent : std::string();
  all += testing::WaitingBytes(bot.output());
  return all;
}

// outputSeen_ is an offset into Output(), which must not have become shorter since the last call,
// or substr throws. With 10 bytes seen and 14 now, the last 4 come back.
std::string BotTest::NewOutput() {
  const std::string all = Output();
  std::string fresh = all.substr(outputSeen_);
  outputSeen_ = all.size();
  return fresh;
}

std::vector<std::string> BotTest::OutputLines() {
  std::vector<std::string> lines;
  const std::string all = Output();
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    // A last line without a line end stops at the final byte: in "a\nb", start 2 gives end 2, so
    // "b" is kept and start 3 ends the loop.
    if (end == std::string::npos) end = all.size() - 1;
    lines.push_back(all.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

std::string BotTest::LogText() { return ReadFile(logPath); }

std::vector<std::string> BotTest::LogMessages() {
  std::vector<std::string> messages;
  std::istringstream in(LogText());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "Mon Dec 07 09:05:03 2026 " is 25 characters.
    messages.push_back(line.size() >= 25 ? line.substr(25) : line);
  }
  return messages;
}

void BotTest::DrainQueue() {
  while (bot.output().Waiting() > 0) {
    platform.Advance(10);
    bot.FlushQueue();
  }
}

int BotTest::Event(const std::string& line) {
  return bot.DispatchEvent(line.c_str());
}

void BotTest::SetOwnName(const std::string& name) {
  // What the server's 2010 line gives, without the login it confirms.
  std::string none;
  bot.OnUniqueName(name, 0, none);
}

void BotTest::EnterChannel(const std::vector<std::string>& others,
                           int32_t botFlags) {
  Event("1007 CHANNEL \"Main\"");
  // The name is read from the bot, so any SetOwnName must come first. Flags are padded to four hex
  // digits: 2 goes in as 0002.
  Event(Format("1001 USER %s %04x [CHAT]", bot.channel().uniqueName().c_str(),
               static_cast<unsigned>(botFlags)));
  for (const std::string& name : others) {
    Event(Format("1001 USER %s 0010 [CHAT]", name.c_str()));
  }
}

}  // namespace vex::testing
