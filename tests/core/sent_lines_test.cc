// Which lines left, and which of them were server commands, by id.

#include "core/sent_lines.h"

#include <gtest/gtest.h>

namespace vex {
namespace {

TEST(SentLinesTest, ServerCommandsAreSlashLinesButWhispers) {
  struct Case {
    const char* line;
    bool command;
  };
  const Case kCases[] = {
      {"/w Ann hi\r\n", false},
      {"/W Ann hi\r\n", false},
      {"/whisper Ann\r\n", false},
      {"/MSG Ann\r\n", false},
      {"/m Ann\r\n", false},
      {"/me waves\r\n", true},
      {"/mute Ann\r\n", true},
      {"/wx Ann\r\n", true},
      {"/w\r\n", true},
      {"/\r\n", true},
      {"/kick Ann\r\n", true},
      {"/join Main\r\n", true},
      {"hello /kick\r\n", false},
      {"", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsServerCommand(c.line), c.command) << c.line;
  }
}

TEST(SentLinesTest, FollowsTheLastLineAndTheLastCommand) {
  SentLines sent;
  EXPECT_EQ(sent.lastCommandSentAt(), -1);
  sent.Offered(3);
  EXPECT_EQ(sent.lastLineId(), 3u);
  EXPECT_EQ(sent.SentAtOf(3), -1);
  sent.Sent(3, "/kick Ann\r\n", 50);
  sent.Sent(4, "/w Ann done\r\n", 52);
  EXPECT_EQ(sent.lastCommandLineId(), 3u);
  EXPECT_EQ(sent.lastCommandSentAt(), 50);
  // Only the line that left last is known by its time.
  EXPECT_EQ(sent.SentAtOf(4), 52);
  EXPECT_EQ(sent.SentAtOf(3), -1);
  EXPECT_EQ(sent.SentAtOf(0), -1);
  sent.Offered(0);
  EXPECT_EQ(sent.lastLineId(), 0u);
}

}  // namespace
}  // namespace vex
