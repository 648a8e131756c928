// The files of the real binary: what it reads is bounded (a device, a FIFO
// or a file full of mistakes costs a line or a hundred, not the disk or the
// memory), what it logs cannot drive a terminal, what it creates is its
// owner's alone, and SIGTERM ends it within a second whatever it is busy
// with.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "gtest/gtest.h"
#include "support/file_mode.h"

namespace vex::e2e {
namespace {

using ::vex::testing::ModeOf;
using ::vex::testing::Umask;

// What "at once" means for a process that ends or is ended.
constexpr Clock::duration kWithinASecond = milliseconds(1000);

// The most memory a bot that refuses its files may take: what it needs to
// start, and nothing that grows with what the file would have held.
constexpr long kSmallKiB = 32 * 1024;

std::string GoodConfig(const std::string& address) {
  return BasicConfig(address, "accesspassword = letmein\n");
}

// A user list of about `mebibytes` MiB whose lines all have a level that is
// no number: each costs a note, so reading it takes seconds.
std::string SlowUserList(size_t mebibytes) {
  std::string list = "Owner 100\n";
  list.reserve((mebibytes << 20) + 16);
  while (list.size() < (mebibytes << 20)) list += "a x\n";
  return list;
}

// Sends `signal` and waits for the process to end: its wait status, and
// how long it took.
struct Ending {
  std::optional<int> status;
  Clock::duration took{};
};
Ending SignalAndWait(BotProcess& bot, int signal) {
  const auto signalledAt = Clock::now();
  bot.Signal(signal);
  Ending ending;
  ending.status = bot.WaitForExit(seconds(10));
  ending.took = Clock::now() - signalledAt;
  return ending;
}

bool EndedBy(const std::optional<int>& status, int signal) {
  return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal;
}

TEST(FilesE2eTest, DevicesInsteadOfFilesFailAtOnce) {
  ScriptedServer server("127.0.0.120");
  ASSERT_TRUE(server.listening()) << server.error();
  struct Row {
    const char* mistake;
    std::string file;  // the one that is no regular file
    bool fifo;         // else a link to /dev/zero
  };
  const Row kRows[] = {
      {"Vex.cfg linked to /dev/zero", "Vex.cfg", false},
      {"the user list linked to /dev/zero", "users.lst", false},
      {"Vex.cfg a FIFO that nobody writes", "Vex.cfg", true},
      {"the user list a FIFO that nobody writes", "users.lst", true},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.mistake);
    BotProcess bot;
    bot.WriteFile("Vex.cfg", GoodConfig(server.address()));
    bot.WriteFile("users.lst", "Owner 100\n");
    const std::filesystem::path path = bot.workDir() / row.file;
    std::filesystem::remove(path);
    if (row.fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink("/dev/zero", path);
    }
    const std::string problem = row.file + ": not a regular file; not read";

    auto startedAt = Clock::now();
    EXPECT_EQ(bot.Run({}), std::optional<int>(1));
    EXPECT_LT(Clock::now() - startedAt, kWithinASecond);
    EXPECT_LT(bot.peakKiB(), kSmallKiB);
    EXPECT_EQ(bot.Stderr(), problem + "\n");
    EXPECT_EQ(bot.Stdout(), "");
    // The log holds the start line and nothing that came from the file.
    EXPECT_EQ(CountOccurrences(bot.Log(), "\r\n"), 1u) << bot.Log();

    startedAt = Clock::now();
    EXPECT_EQ(bot.Run({"--check"}), std::optional<int>(1));
    EXPECT_LT(Clock::now() - startedAt, kWithinASecond);
    EXPECT_LT(bot.peakKiB(), kSmallKiB);
    EXPECT_EQ(WithoutRootNotice(bot.Stdout()),
              problem + ".\n1 problem found.\n");
  }
  EXPECT_EQ(server.ConnectionCount(), 0u);
}

TEST(FilesE2eTest, ThousandsOfUnknownKeysCostAHundredLogLines) {
  ScriptedServer server("127.0.0.121");
  ASSERT_TRUE(server.listening()) << server.error();
  std::string mistakes;
  for (int i = 0; i < 200'000; ++i) mistakes += "a=b\n";
  BotProcess bot;
  bot.WriteFile("Vex.cfg", GoodConfig(server.address()) + mistakes);
  bot.WriteFile("users.lst", "Owner 100\n");
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(bot.WaitForLog("Attempting to connect...", kPromptly));
  const std::string log = bot.Log();
  EXPECT_EQ(CountOccurrences(log, "Unrecognized token \"a\""), 100u);
  EXPECT_EQ(CountOccurrences(
                log,
                " 199900 more notes about Vex.cfg were not logged; vex --check "
                "lists them all.\r\n"),
            1u)
      << log.substr(log.size() - 500);
  EXPECT_LT(CountOccurrences(log, "\r\n"), 110u);
  bot.Kill();

  // The check lists them all.
  EXPECT_EQ(bot.Run({"--check"}), std::optional<int>(1));
  const std::string report = bot.Stdout();
  EXPECT_EQ(CountOccurrences(report, "Unrecognized token \"a\""), 200'000u);
  EXPECT_TRUE(report.ends_with("200000 problems found.\n"))
      << report.substr(report.size() - 200);
}

TEST(FilesE2eTest, ServerTextReachesTheLogWithItsControlBytesEscaped) {
  ScriptedServer server("127.0.0.122");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", GoodConfig(server.address()));
  bot.WriteFile("users.lst", "Owner 100\n");
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(server.ConfirmLogin(0));
  // Clear the screen, retitle the window, ring the bell.
  ASSERT_TRUE(
      server.SendLines(0, {"1018 INFO \"\x1b[2J\x1b]0;owned\x07 Welcome\""}));
  ASSERT_TRUE(
      bot.WaitForLog("INFO: \\x1b[2J\\x1b]0;owned\\x07 Welcome\r\n", kPromptly))
      << Printable(bot.Log());
  const std::string log = bot.Log();
  // The login line's two leading bytes are shown the same way.
  EXPECT_NE(log.find(" SendNow(): \\x03\\x04Robo\r\n"), std::string::npos)
      << Printable(log);
  for (char c : log) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || c == '\r' || c == '\n')
        << "byte " << static_cast<int>(byte) << " in " << Printable(log);
  }
}

TEST(FilesE2eTest, TheLogAndTheLockAreNotWorldReadable) {
  ScriptedServer server("127.0.0.123");
  ASSERT_TRUE(server.listening()) << server.error();
  const Umask umask(022);
  BotProcess fresh;
  fresh.WriteFile("Vex.cfg", GoodConfig(server.address()));
  fresh.WriteFile("users.lst", "Owner 100\n");
  ASSERT_TRUE(fresh.Start()) << fresh.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  EXPECT_EQ(ModeOf(fresh.workDir() / "Vex.log"), 0600u);
  EXPECT_EQ(ModeOf(fresh.workDir() / "Vex.lock"), 0600u);
  fresh.Kill();

  // Files that are there keep the mode their owner chose.
  BotProcess kept;
  kept.WriteFile("Vex.cfg", GoodConfig(server.address()));
  kept.WriteFile("users.lst", "Owner 100\n");
  for (const char* name : {"Vex.log", "Vex.lock"}) {
    kept.WriteFile(name, "");
    std::filesystem::permissions(kept.workDir() / name,
                                 static_cast<std::filesystem::perms>(0644));
  }
  ASSERT_TRUE(kept.Start()) << kept.error();
  ASSERT_TRUE(server.WaitForConnections(2, kPromptly));
  EXPECT_EQ(ModeOf(kept.workDir() / "Vex.log"), 0644u);
  EXPECT_EQ(ModeOf(kept.workDir() / "Vex.lock"), 0644u);
  EXPECT_NE(kept.Log().find(" starting in "), std::string::npos);
}

TEST(FilesE2eTest, TermEndsASlowStartUpAndASlowReload) {
  ScriptedServer server("127.0.0.124");
  ASSERT_TRUE(server.listening()) << server.error();
  const std::string slowList = SlowUserList(60);

  // Start-up: the bot is reading the user list and looks at no signal.
  BotProcess starting;
  starting.WriteFile("Vex.cfg", GoodConfig(server.address()));
  starting.WriteFile("users.lst", slowList);
  ASSERT_TRUE(starting.Start()) << starting.error();
  ASSERT_TRUE(starting.WaitForLog("Skipped users.lst line 101:", kPromptly))
      << starting.Log();
  Ending ending = SignalAndWait(starting, SIGTERM);
  EXPECT_TRUE(EndedBy(ending.status, SIGTERM)) << starting.Log();
  EXPECT_LT(ending.took, kWithinASecond);
  EXPECT_EQ(CountOccurrences(starting.Log(), "Attempting to connect"), 0u);
  EXPECT_EQ(server.ConnectionCount(), 0u);

  // A reload on SIGHUP: the bot is reading the list in its main loop.
  BotProcess running;
  running.WriteFile("Vex.cfg", GoodConfig(server.address()));
  running.WriteFile("users.lst", "Owner 100\n");
  ASSERT_TRUE(running.Start()) << running.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(server.ConfirmLogin(0));
  ASSERT_TRUE(server.WaitForText(0, "/join Main\r\n", kPromptly));
  running.WriteFile("users.lst", slowList);
  running.Signal(SIGHUP);
  ASSERT_TRUE(running.WaitForLog("Skipped users.lst line 101:", kPromptly))
      << running.Log();
  ending = SignalAndWait(running, SIGINT);
  EXPECT_TRUE(EndedBy(ending.status, SIGINT)) << running.Log();
  EXPECT_LT(ending.took, kWithinASecond);
  EXPECT_EQ(CountOccurrences(running.Log(), "Reloaded the user list"), 0u);
}

TEST(FilesE2eTest, TermEndsACheckOfALargeUserList) {
  ScriptedServer server("127.0.0.125");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", GoodConfig(server.address()));
  bot.WriteFile("users.lst", SlowUserList(60));
  ASSERT_TRUE(bot.StartWith({"--check"})) << bot.error();
  // Well into the list: its notes fill the report.
  const auto deadline = Clock::now() + kPromptly;
  while (bot.StdoutBytes() < (64u << 10) && Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_GE(bot.StdoutBytes(), 64u << 10);
  const Ending ending = SignalAndWait(bot, SIGTERM);
  EXPECT_TRUE(EndedBy(ending.status, SIGTERM));
  EXPECT_LT(ending.took, kWithinASecond);
  EXPECT_EQ(bot.Stdout().find("problems found"), std::string::npos);
  EXPECT_EQ(server.ConnectionCount(), 0u);
}

}  // namespace
}  // namespace vex::e2e
