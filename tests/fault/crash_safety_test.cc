// Crash safety of the real binary under kill -9: the log holds every event
// that the bot handled, each line whole, and the user list file is always
// one whole list, also when the kill lands in the middle of a save.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "fault/fault_server.h"

namespace vex::fault {
namespace {

using e2e::BasicConfig;
using e2e::BotProcess;
using e2e::CountOccurrences;
using e2e::kPromptly;
using e2e::Printable;
using std::chrono::milliseconds;

std::string Formatted(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The lines of a file ended in CR LF, without their line ends; a last piece
// without CR LF is returned too, so that a torn line shows.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Starts the bot and serves it until it has joined.
std::unique_ptr<ServerConnection> StartAndConnect(BotProcess& bot,
                                                  FaultServer& server) {
  if (!bot.Start()) {
    ADD_FAILURE() << bot.error();
    return nullptr;
  }
  std::unique_ptr<ServerConnection> connection = server.Accept(kPromptly);
  if (!connection) {
    ADD_FAILURE() << "no connection; log:\n"
                  << Printable(bot.Log()) << bot.Stderr();
    return nullptr;
  }
  if (!connection->ConfirmLogin(kPromptly) ||
      !connection->ReadUntil("/join Main\r\n", kPromptly)) {
    ADD_FAILURE() << Printable(connection->received());
    return nullptr;
  }
  return connection;
}

// In even rounds the bot is killed as soon as the line of the last of 10
// events is in the log; in odd rounds at a random moment while it works
// through them. Either way the log must hold the lines of a first stretch
// of the events (all 10 in even rounds), in order, each one whole with its
// CR LF, and nothing torn at its end. (Ten: a fresh bot logs the first ten
// info lines as they come, and then only a few a minute.)
TEST(CrashSafetyTest, LogIsCompleteUpToTheLastEventAfterKill) {
  constexpr int kRounds = 20;
  constexpr int kEvents = 10;
  FaultServer server("127.0.0.140");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", BasicConfig("127.0.0.140"));
  bot.WriteFile("users.lst", "");
  std::mt19937 random(20261214);

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(Formatted("round %d", round));
    std::unique_ptr<ServerConnection> connection = StartAndConnect(bot, server);
    ASSERT_TRUE(connection);
    std::string lines;
    for (int k = 0; k < kEvents; ++k) {
      lines += Formatted("1018 INFO \"event %d.%d\"\r\n", round, k);
    }
    ASSERT_TRUE(connection->Send(lines));
    if (round % 2 == 0) {
      const std::string last =
          Formatted("INFO: event %d.%d\r\n", round, kEvents - 1);
      const auto deadline = std::chrono::steady_clock::now() + kPromptly;
      while (bot.Log().find(last) == std::string::npos &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<int>(0, 3000)(random)));
    }
    bot.Kill();

    const std::string log = bot.Log();
    ASSERT_TRUE(log.ends_with("\r\n")) << Printable(log);
    int handled = 0;
    for (const std::string& line : CrLfLines(log)) {
      ASSERT_GT(line.size(), 25u) << Printable(line);
      EXPECT_EQ(line[24], ' ') << Printable(line);
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos)
          << Printable(line);
      const std::string prefix = Formatted("INFO: event %d.", round);
      if (line.compare(25, prefix.size(), prefix) == 0) {
        EXPECT_EQ(line.substr(25),
                  Formatted("INFO: event %d.%d", round, handled));
        ++handled;
      }
    }
    if (round % 2 == 0) {
      EXPECT_EQ(handled, kEvents);
    }
  }
}

struct Entry {
  std::string name;
  std::string level;
  bool operator==(const Entry&) const = default;
};

// The entries of a user list file as the bot saves it, oldest first; fails
// when the file is not one whole save.
std::vector<Entry> SavedEntries(const std::string& text) {
  std::vector<Entry> entries;
  EXPECT_TRUE(text.ends_with("\r\n")) << Printable(text);
  const std::vector<std::string> lines = CrLfLines(text);
  EXPECT_GE(lines.size(), 3u) << Printable(text);
  if (lines.size() < 3) return entries;
  EXPECT_EQ(lines[0], ";");
  EXPECT_EQ(lines[1], "; users.lst ~ User Access list.");
  EXPECT_EQ(lines[2], ";");
  for (size_t i = 3; i < lines.size(); ++i) {
    const size_t blank = lines[i].find(' ');
    EXPECT_NE(blank, std::string::npos) << Printable(lines[i]);
    if (blank == std::string::npos) continue;
    entries.push_back({lines[i].substr(0, blank), lines[i].substr(blank + 1)});
  }
  return entries;
}

// A validated master adds 300 names in one burst, each add saving the file,
// and the bot is killed at a random moment after the first save. The file
// must then hold the entries it had plus the first j of the new names for
// some j, as one whole save, with its backup a whole earlier save and at
// most the temporary files of one save beside them; and the next round's
// bot starts from it.
TEST(CrashSafetyTest, UserListSurvivesKillDuringSaves) {
  constexpr int kRounds = 12;
  constexpr int kAdds = 300;
  FaultServer server("127.0.0.141");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg",
                BasicConfig("127.0.0.141", "accesspassword = letmein\n"));
  bot.WriteFile("users.lst", "Owner 100\n");
  std::vector<Entry> expected = {{"Owner", "100"}};
  std::mt19937 random(20261215);
  int interruptedSaves = 0;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(Formatted("round %d", round));
    std::unique_ptr<ServerConnection> connection = StartAndConnect(bot, server);
    ASSERT_TRUE(connection);
    std::string lines = "1004 WHISPER Owner 0010 \"validate letmein\"\r\n";
    for (int i = 0; i < kAdds; ++i) {
      lines += Formatted("1004 WHISPER Owner 0010 \"useradd r%dn%d 10\"\r\n",
                         round, i);
    }
    ASSERT_TRUE(connection->Send(lines));
    const std::string first = Formatted("r%dn0 10\r\n", round);
    const auto deadline = std::chrono::steady_clock::now() + kPromptly;
    while (bot.ReadFile("users.lst").find(first) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<int>(0, 40000)(random)));
    bot.Kill();

    const std::vector<Entry> saved = SavedEntries(bot.ReadFile("users.lst"));
    ASSERT_GT(saved.size(), expected.size());
    ASSERT_LE(saved.size(), expected.size() + kAdds);
    std::vector<Entry> wanted = expected;
    for (size_t i = 0; wanted.size() < saved.size(); ++i) {
      wanted.push_back({Formatted("r%dn%zu", round, i), "10"});
    }
    ASSERT_EQ(saved.size(), wanted.size());
    for (size_t i = 0; i < saved.size(); ++i) {
      ASSERT_EQ(saved[i], wanted[i]) << "entry " << i;
    }
    expected = saved;

    std::vector<std::string> others;
    for (const auto& item :
         std::filesystem::directory_iterator(bot.workDir())) {
      const std::string name = item.path().filename().string();
      if (name != "Vex.cfg" && name != "Vex.log" && name != "users.lst" &&
          name != "Vex.lock" && name != "users.lst.bak") {
        others.push_back(name);
      }
    }
    // The backup is a whole list, a save or two behind: the file as the
    // test wrote it, or one the bot saved.
    const std::string backupText =
        bot.FileExists("users.lst.bak") ? bot.ReadFile("users.lst.bak") : "";
    if (!backupText.empty() && backupText != "Owner 100\n") {
      const std::vector<Entry> backup = SavedEntries(backupText);
      ASSERT_LE(backup.size(), saved.size());
      for (size_t i = 0; i < backup.size(); ++i) {
        ASSERT_EQ(backup[i], saved[i]) << "backup entry " << i;
      }
    }
    ASSERT_LE(others.size(), 2u) << ::testing::PrintToString(others);
    for (const std::string& other : others) {
      EXPECT_TRUE(other == "users.lst.tmp" || other == "users.lst.bak.tmp")
          << other;
    }
    if (!others.empty()) ++interruptedSaves;
  }
  std::printf(
      "[crash safety] %d rounds, %d kills inside a save, %zu entries "
      "at the end\n",
      kRounds, interruptedSaves, expected.size());
  RecordProperty("InterruptedSaves", interruptedSaves);
}

}  // namespace
}  // namespace vex::fault
