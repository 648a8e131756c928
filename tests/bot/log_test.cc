#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bot/chat_client.h"
#include "support/bot_fixture.h"
#include "support/fake_platform.h"
#include "support/recording_client.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::ReadFile;
using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;

class LogTest : public ::testing::Test {
 protected:
  LogTest() { path = dir.File("Vex.log"); }

  std::string Contents() const { return ReadFile(path); }

  TempDir dir;
  std::string path;
  FakePlatform platform;
  ChatClient client{platform};
};

TEST_F(LogTest, WritesTimeBlankMessageCrLf) {
  ASSERT_EQ(client.OpenLog(path.c_str()), 1);
  EXPECT_EQ(client.Log("hello %d %s", 5, "there"), 1);
  // Flushed at once: the file has the line before anything is closed.
  EXPECT_EQ(Contents(), "Mon Dec 07 09:05:03 2026 hello 5 there\r\n");
  platform.Advance(3661);
  client.Log("%s", "");
  EXPECT_EQ(Contents(),
            "Mon Dec 07 09:05:03 2026 hello 5 there\r\n"
            "Mon Dec 07 10:06:04 2026 \r\n");
}

TEST_F(LogTest, TheDayOfTheMonthHasALeadingZero) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* expected;
  };
  const Case kCases[] = {
      {2026, 3, 5, 0, 0, 0, "Thu Mar 05 00:00:00 2026"},
      {2024, 2, 29, 23, 59, 59, "Thu Feb 29 23:59:59 2024"},
      {2027, 1, 1, 7, 8, 9, "Fri Jan 01 07:08:09 2027"},
      {2026, 10, 31, 12, 0, 1, "Sat Oct 31 12:00:01 2026"},
  };
  client.OpenLog(path.c_str());
  std::string expected;
  for (const Case& c : kCases) {
    platform.SetWallClock(c.year, c.month, c.day, c.hour, c.minute, c.second);
    client.Log("x");
    expected += std::string(c.expected) + " x\r\n";
  }
  EXPECT_EQ(Contents(), expected);
}

TEST_F(LogTest, TimeStampsFollowTheWallClock) {
  client.OpenLog(path.c_str());
  // The monotonic clock does not show in the log.
  platform.monotonic += 86400;
  client.Log("a");
  platform.wall += 60;
  client.Log("b");
  EXPECT_EQ(Contents(),
            "Mon Dec 07 09:05:03 2026 a\r\n"
            "Mon Dec 07 09:06:03 2026 b\r\n");
}

TEST_F(LogTest, LineBreaksInAMessageAreRemoved) {
  client.OpenLog(path.c_str());
  client.Log("a\r\nb\rc\nd\n\n");
  client.Log("\r\n");
  client.Log("%s|%s", "x\r\n", "\ny");
  EXPECT_EQ(Contents(),
            "Mon Dec 07 09:05:03 2026 abcd\r\n"
            "Mon Dec 07 09:05:03 2026 \r\n"
            "Mon Dec 07 09:05:03 2026 x|y\r\n");
}

TEST_F(LogTest, ALongMessageIsCutTo1023Characters) {
  client.OpenLog(path.c_str());
  client.Log("%s", std::string(3000, 'm').c_str());
  EXPECT_EQ(Contents(),
            "Mon Dec 07 09:05:03 2026 " + std::string(1023, 'm') + "\r\n");
}

TEST_F(LogTest, ControlBytesAreWrittenAsEscapes) {
  struct Case {
    std::string message;
    std::string logged;
  };
  std::vector<Case> cases = {
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\tstays", "tab\tstays"},
      {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
      {"del\x7f", "del\\x7f"},
      // Bytes of 0x80 and above are text in some encoding or other.
      {"\x80 caf\xc3\xa9 \xff", "\x80 caf\xc3\xa9 \xff"},
      // Line breaks are removed, not escaped.
      {"one\r\ntwo", "onetwo"},
  };
  for (int byte = 0x01; byte < 0x20; ++byte) {
    if (byte == '\t' || byte == '\r' || byte == '\n') continue;
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    cases.push_back({std::string(1, static_cast<char>(byte)), escape});
  }
  client.OpenLog(path.c_str());
  std::string expected;
  for (const Case& c : cases) {
    // Through %s, as server lines and names reach the log; a NUL in the
    // format would end it.
    if (c.message.find('\0') != std::string::npos) {
      client.Log("a%cb", 0);
    } else {
      client.Log("%s", c.message.c_str());
    }
    expected += "Mon Dec 07 09:05:03 2026 " + c.logged + "\r\n";
  }
  EXPECT_EQ(Contents(), expected);
}

TEST_F(LogTest, EscapesFitTheLongestMessageWhole) {
  struct Case {
    const char* what;
    std::string message;
    std::string logged;
  };
  const Case kCases[] = {
      // 255 escapes of four bytes fill 1020; a 256th would pass 1023.
      {"escapes only", std::string(600, '\x1b'),
       [] {
         std::string all;
         for (int i = 0; i < 255; ++i) all += "\\x1b";
         return all;
       }()},
      {"an escape that would end past the limit",
       std::string(1021, 'm') + "\x07", std::string(1021, 'm')},
      {"an escape that ends at the limit", std::string(1019, 'm') + "\x07z",
       std::string(1019, 'm') + "\\x07"},
      // Line breaks go before the message is cut.
      {"line breaks", std::string(10, '\n') + std::string(1023, 'm'),
       std::string(1023, 'm')},
  };
  client.OpenLog(path.c_str());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, "");
    client.Log("%s", c.message.c_str());
    EXPECT_EQ(Contents(), "Mon Dec 07 09:05:03 2026 " + c.logged + "\r\n");
  }
}

TEST_F(LogTest, WithoutAnOpenLogNothingIsWritten) {
  EXPECT_EQ(client.Log("nowhere"), 0);
  // A log that cannot be opened leaves the client without one.
  const std::string missing = dir.File("no/such/dir/Vex.log");
  EXPECT_EQ(client.OpenLog(missing.c_str()), 0);
  EXPECT_EQ(client.Log("nowhere"), 0);
  EXPECT_FALSE(client.logFile().IsOpen());
  // And a later open still works.
  EXPECT_EQ(client.OpenLog(path.c_str()), 1);
  EXPECT_EQ(client.Log("here"), 1);
  EXPECT_EQ(Contents(), "Mon Dec 07 09:05:03 2026 here\r\n");
}

TEST_F(LogTest, TheLogIsAppendedTo) {
  WriteFile(path, "earlier run\r\n");
  client.OpenLog(path.c_str());
  client.Log("now");
  EXPECT_EQ(Contents(), "earlier run\r\nMon Dec 07 09:05:03 2026 now\r\n");
}

TEST_F(LogTest, ASecondOpenIsRefusedAndLogged) {
  const std::string other = dir.File("Other.log");
  ASSERT_EQ(client.OpenLog(path.c_str()), 1);
  EXPECT_EQ(client.OpenLog(other.c_str()), 0);
  client.Log("still here");
  EXPECT_EQ(Contents(),
            "Mon Dec 07 09:05:03 2026 Attempt to re-open log file.\r\n"
            "Mon Dec 07 09:05:03 2026 still here\r\n");
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(LogTest, CloseLogTwiceClosesOnce) {
  client.OpenLog(path.c_str());
  client.Log("one");
  client.CloseLog();
  EXPECT_EQ(client.Log("closed"), 0);
  client.CloseLog();
  EXPECT_FALSE(client.logFile().IsOpen());
  EXPECT_EQ(client.OpenLog(path.c_str()), 1);
  client.Log("two");
  EXPECT_EQ(Contents(),
            "Mon Dec 07 09:05:03 2026 one\r\n"
            "Mon Dec 07 09:05:03 2026 two\r\n");
}

TEST_F(LogTest, OnShutdownClosesTheLog) {
  client.OpenLog(path.c_str());
  EXPECT_EQ(client.OnShutdown(), 1);
  EXPECT_EQ(client.Log("after"), 0);
  EXPECT_EQ(Contents(), "");
}

TEST_F(LogTest, ThePasswordNeverReachesTheLog) {
  client.OpenLog(path.c_str());
  client.ApplySettings(
      vex::testing::ClientSettings("10.0.0.1", "robo", "Pa55word"));
  client.SetHomeChannel("Main");
  // Once sent at once, once from the queue after a reconnection with the
  // pacing clock still booked ahead.
  vex::testing::FakeConnection& first = platform.AddConnection();
  ASSERT_EQ(client.ConnectAndJoin(), 1);
  client.DispatchEvent("2010 NAME robo");
  client.Disconnect();
  vex::testing::FakeConnection& second = platform.AddConnection();
  ASSERT_EQ(client.ConnectAndJoin(), 1);
  EXPECT_EQ(client.output().Waiting(), 1);
  client.DispatchEvent("2010 NAME robo");
  for (int tick = 0; tick < 6; ++tick) {
    platform.Advance(1);
    client.FlushQueue();
  }
  const std::string login = "\x03\x04robo\r\nPa55word\r\n";
  EXPECT_EQ(first.sent, login + "/join Main\r\n");
  EXPECT_EQ(second.sent, login + "/join Main\r\n");
  // Not a byte of the password: the entry of the login line ends after the
  // user name; the join line is logged whole.
  const std::string stamp = "Mon Dec 07 09:05:03 2026 ";
  const std::string loginEntry = "SendNow(): \\x03\\x04robo\r\n";
  const std::string joinEntry = "SendNow(): /join Main\r\n";
  const std::string log = Contents();
  EXPECT_EQ(log.find("Pa5"), std::string::npos) << log;
  EXPECT_EQ(log, stamp + "Attempting to connect...\r\n" + stamp + loginEntry +
                     stamp + joinEntry + stamp +
                     "Attempting to connect...\r\n" +
                     "Mon Dec 07 09:05:05 2026 " + loginEntry +
                     "Mon Dec 07 09:05:07 2026 " + joinEntry);
}

}  // namespace
}  // namespace vex
