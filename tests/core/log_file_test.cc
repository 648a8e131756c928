// The log file: one line per message, and where it lives.

#include "core/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/bot_fixture.h"
#include "support/fake_platform.h"
#include "support/file_mode.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::ReadFile;
using ::vex::testing::TempDir;

// The tests here run a LogFile on a fake platform in a temporary directory, then compare the whole
// text of each file with what should be there. The wall clock is set once and never moves, so a
// single time stamp fits every expected line. `log` is built from `platform`, so it has to be
// declared after it; it is also destroyed before the directory that holds its files.
class LogFileTest : public ::testing::Test {
 protected:
  LogFileTest() { platform.SetWallClock(2026, 12, 7, 9, 5, 3); }

  TempDir dir;
  FakePlatform platform;
  LogFile log{platform};
};

TEST_F(LogFileTest, WithoutAStreamNothingIsWritten) {
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(log.Log("lost"), 0);
  EXPECT_EQ(log.Reopen(), 0);
}

TEST_F(LogFileTest, EachMessageIsOneLineWithItsTime) {
  const std::string path = dir.File("Vex.log");
  ASSERT_EQ(log.Open(path.c_str()), 1);
  // A new log can be read and written by its owner alone.
  EXPECT_EQ(testing::ModeOf(path) & 0777, 0600u);
  // The CR and LF inside the message are taken out, so "two\r\nlines 2" becomes "twolines 2" and
  // one message cannot pass for two lines.
  EXPECT_EQ(log.Log("two\r\nlines %d", 2), 1);
  // A second open keeps the first stream, and says so.
  EXPECT_EQ(log.Open(dir.File("other.log").c_str()), 0);
  EXPECT_EQ(ReadFile(path),
            "Mon Dec 07 09:05:03 2026 twolines 2\r\n"
            "Mon Dec 07 09:05:03 2026 Attempt to re-open log file.\r\n");
  // The refused open must not leave an empty file behind either.
  EXPECT_FALSE(std::filesystem::exists(dir.File("other.log")));
}

TEST_F(LogFileTest, ProblemsReachTheProblemStreamInTheLogsWords) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&data, &size);
  // Without a log open, the stream still hears of them.
  log.TellProblemsOn(stream);
  EXPECT_EQ(log.Problem("before the log"), 0);
  const std::string path = dir.File("Vex.log");
  ASSERT_EQ(log.Open(path.c_str()), 1);
  EXPECT_EQ(log.Log("only the log"), 1);
  EXPECT_EQ(log.Problem("Login refused by the server: \"%s\"", "x\x1b[2J"), 1);
  // This one goes to the stream alone: the file compared below has no such line.
  log.ProblemOver("Connected to the server again after %d failed attempts.", 3);
  // `data` and `size` are only settled once the memory stream is flushed or closed, and the buffer
  // is then the caller's to free.
  std::fclose(stream);
  const std::string told(data, size);
  std::free(data);
  EXPECT_EQ(told,
            "before the log\n"
            "Login refused by the server: \"x\\x1b[2J\"\n"
            "Connected to the server again after 3 failed attempts.\n");
  EXPECT_EQ(ReadFile(path),
            "Mon Dec 07 09:05:03 2026 only the log\r\n"
            "Mon Dec 07 09:05:03 2026 Login refused by the server: "
            "\"x\\x1b[2J\"\r\n");
}

// The clock stands still, so no allowance comes back during the thousand calls: the first 10 are
// written, and the stream hears those same 10 and no more.
TEST_F(LogFileTest, AProblemOthersCanRepeatIsToldWithinTheLogsBudget) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&data, &size);
  log.TellProblemsOn(stream);
  ASSERT_EQ(log.Open(dir.File("Vex.log").c_str()), 1);
  int written = 0;
  for (int i = 0; i < 1000; ++i) {
    written += log.ProblemLimited(LogKind::kFailedSave,
                                  "Cannot save the user list: full");
  }
  std::fclose(stream);
  const std::string told(data, size);
  std::free(data);
  EXPECT_EQ(written, 10);
  std::string expected;
  for (int i = 0; i < written; ++i) {
    expected += "Cannot save the user list: full\n";
  }
  EXPECT_EQ(told, expected);
}

TEST_F(LogFileTest, AReopenFollowsTheFileAfterARotation) {
  const std::string path = dir.File("Vex.log");
  ASSERT_EQ(log.Open(path.c_str()), 1);
  log.Log("before");
  // An open stream follows its file through a rename, so without the reopen "after" would land in
  // Vex.log.1.
  std::filesystem::rename(path, dir.File("Vex.log.1"));
  ASSERT_EQ(log.Reopen(), 1);
  log.Log("after");
  EXPECT_EQ(ReadFile(dir.File("Vex.log.1")),
            "Mon Dec 07 09:05:03 2026 before\r\n");
  EXPECT_EQ(ReadFile(path), "Mon Dec 07 09:05:03 2026 after\r\n");

  // Where no file can be made, the old stream stays, and says why.
  std::filesystem::rename(path, dir.File("Vex.log.2"));
  // A directory in the log's place makes the open fail, even for a user whom file permissions
  // would not stop.
  std::filesystem::create_directory(path);
  EXPECT_EQ(log.Reopen(), 0);
  log.Log("still here");
  EXPECT_EQ(ReadFile(dir.File("Vex.log.2")),
            "Mon Dec 07 09:05:03 2026 after\r\n"
            "Mon Dec 07 09:05:03 2026 Cannot reopen " +
                path +
                ": Is a directory; the log goes on where it was.\r\n"
                "Mon Dec 07 09:05:03 2026 still here\r\n");
}

}  // namespace
}  // namespace vex
