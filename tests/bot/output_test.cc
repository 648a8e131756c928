#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bot/chat_client.h"
#include "support/recording_client.h"
#include "support/waiting_lines.h"

namespace vex {
namespace {

using ::vex::testing::ClientTest;
using Lines = std::vector<std::string>;

class OutputTest : public ClientTest {
 protected:
  OutputTest() { ConnectClient(); }

  // The clock's lead over now.
  int64_t Ahead() const {
    return client.output().pacingClock() - platform.monotonic;
  }

  // Lines of `length` bytes including their CR LF.
  static std::string LineOf(size_t length) {
    return std::string(length - 2, 'x') + "\r\n";
  }

  Lines Queued() const {
    Lines lines;
    for (const WaitingLine* line : client.output().InOrder()) {
      lines.push_back(line->bytes);
    }
    return lines;
  }
};

TEST_F(OutputTest, MayTransmitBooksAtMostFourSecondsAhead) {
  struct Case {
    int64_t ahead;  // the clock's lead before the call; negative: behind
    int length;
    int allowed;
    int64_t aheadAfter;
  };
  const Case kCases[] = {
      // From an idle clock: 2 seconds plus one per full 100 bytes.
      {-100, 0, 1, 2},
      {-100, 99, 1, 2},
      {-100, 100, 1, 3},
      {-100, 199, 1, 3},
      {-100, 200, 1, 4},
      {-100, 256, 1, 4},
      {-100, 299, 1, 4},
      // Too dear ever; the clock is still raised to now.
      {-100, 300, 0, 0},
      {0, 300, 0, 0},
      // A clock already ahead.
      {2, 99, 1, 4},
      {3, 99, 0, 3},
      {2, 100, 0, 2},
      {1, 100, 1, 4},
      {4, 0, 0, 4},
      // A clock at a strange distance keeps its lead when refused.
      {7, 10, 0, 7},
  };
  for (const Case& c : kCases) {
    client.mutableOutput().SetPacingClock(platform.monotonic + c.ahead);
    EXPECT_EQ(client.MayTransmit(c.length), c.allowed)
        << "ahead " << c.ahead << " length " << c.length;
    EXPECT_EQ(Ahead(), c.aheadAfter)
        << "ahead " << c.ahead << " length " << c.length;
  }
}

TEST_F(OutputTest, PacingFollowsTheMonotonicClockOnly) {
  EXPECT_EQ(client.MayTransmit(10), 1);
  EXPECT_EQ(client.MayTransmit(10), 1);
  // A wall clock that jumps ahead grants nothing.
  platform.wall += 3600;
  EXPECT_EQ(client.MayTransmit(10), 0);
  // Nor does one that jumps back take anything.
  platform.wall -= 7200;
  platform.Advance(2);
  EXPECT_EQ(client.MayTransmit(10), 1);
}

TEST_F(OutputTest, ThreeShortLinesInOneSecond) {
  client.Send("one\r\n");
  client.Send("two\r\n");
  client.Send("three\r\n");
  EXPECT_EQ(connection->sent, "one\r\ntwo\r\n");
  EXPECT_EQ(Queued(), (Lines{"three\r\n"}));
  platform.Advance(1);
  client.FlushQueue();
  EXPECT_EQ(Queued(), (Lines{"three\r\n"}));
  platform.Advance(1);
  client.FlushQueue();
  EXPECT_EQ(connection->sent, "one\r\ntwo\r\nthree\r\n");
  EXPECT_TRUE(Queued().empty());
  // The log shows every line put on the socket.
  EXPECT_EQ(LogMessages(),
            (Lines{"SendNow(): one", "SendNow(): two", "SendNow(): three"}));
}

TEST_F(OutputTest, ANewLineNeverOvertakesAWaitingOne) {
  client.mutableOutput().SetPacingClock(platform.monotonic + 3);
  client.Send("first\r\n");
  ASSERT_EQ(Queued(), (Lines{"first\r\n"}));
  // The clock would allow this one, but it queues and books nothing.
  platform.Advance(3);
  client.Send("second\r\n");
  client.Reply(1, "Ann", "third\r\n");
  EXPECT_EQ(client.output().pacingClock(), platform.monotonic);
  EXPECT_EQ(connection->sent, "");
  EXPECT_EQ(Queued(), (Lines{"first\r\n", "second\r\n", "/w Ann third\r\n"}));
  client.FlushQueue();
  EXPECT_EQ(connection->sent, "first\r\nsecond\r\n");
  platform.Advance(2);
  client.FlushQueue();
  EXPECT_EQ(connection->sent, "first\r\nsecond\r\n/w Ann third\r\n");
}

TEST_F(OutputTest, AQueuedLineIsChargedOneByteMore) {
  // 99 bytes sent at once cost 2 seconds: allowed 2 seconds ahead.
  client.mutableOutput().SetPacingClock(platform.monotonic + 2);
  client.Send("%s", LineOf(99).c_str());
  EXPECT_EQ(connection->sent, LineOf(99));
  EXPECT_EQ(Ahead(), 4);
  // The same line from the queue is charged 100 bytes, 3 seconds: refused
  // 2 seconds ahead, allowed 1 second ahead.
  platform.Advance(2);
  testing::QueueLines(client.mutableOutput(), 1, platform.monotonic,
                      LineOf(99));
  client.FlushQueue();
  EXPECT_EQ(Queued().size(), 1u);
  EXPECT_EQ(Ahead(), 2);
  platform.Advance(1);
  client.FlushQueue();
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(Ahead(), 4);
}

TEST_F(OutputTest, FlushQueueOnAnEmptyQueueBooksNothing) {
  client.mutableOutput().SetPacingClock(platform.monotonic - 50);
  client.FlushQueue();
  EXPECT_EQ(client.output().pacingClock(), platform.monotonic - 50);
  // After the last waiting line has gone, no further time is booked.
  client.mutableOutput().SetPacingClock(platform.monotonic + 4);
  client.Send("late\r\n");
  platform.Advance(2);
  client.FlushQueue();
  ASSERT_EQ(connection->sent, "late\r\n");
  const int64_t booked = client.output().pacingClock();
  client.FlushQueue();
  platform.Advance(1);
  client.FlushQueue();
  EXPECT_EQ(client.output().pacingClock(), booked);
}

TEST_F(OutputTest, ReplyPrefixesTheSpeaker) {
  struct Case {
    int whispered;
    const char* expected;
  };
  const Case kCases[] = {
      {0, "Ann: I am 7 today\r\n"},
      {1, "/w Ann I am 7 today\r\n"},
      {-3, "/w Ann I am 7 today\r\n"},
  };
  for (const Case& c : kCases) {
    connection->sent.clear();
    platform.Advance(10);
    client.Reply(c.whispered, "Ann", "I am %d %s\r\n", 7, "today");
    EXPECT_EQ(connection->sent, c.expected) << c.whispered;
  }
}

TEST_F(OutputTest, AReplyIsPacedByItsWholeLength) {
  // 93 bytes of text make a 100-byte whisper to "Ann": 3 seconds.
  client.Reply(1, "Ann", "%s", LineOf(93).c_str());
  EXPECT_EQ(connection->sent.size(), 100u);
  EXPECT_EQ(Ahead(), 3);
}

TEST_F(OutputTest, LongLinesAreCutAndKeepTheirLineEnd) {
  const std::string t300(300, 't');
  const std::string t253(253, 't');
  struct Case {
    const char* what;
    std::string line;  // as sent
    const char* begins;
    const char* ends;
  };
  std::vector<Case> cases;
  auto take = [&](const char* what, const char* begins, const char* ends) {
    cases.push_back({what, connection->sent, begins, ends});
    connection->sent.clear();
    platform.Advance(10);
  };
  client.Send("%s\r\n", t300.c_str());
  take("CR LF", "ttt", "t\r\n");
  client.Send("%s\n", t300.c_str());
  take("LF alone", "ttt", "t\n");
  client.Send("%s", t300.c_str());
  take("no line end", "ttt", "t");
  client.Send("%s\r\n", t253.c_str());
  take("255 whole", "ttt", "t\r\n");
  client.Reply(1, "Ann", "%s\r\n", t300.c_str());
  take("whisper", "/w Ann ttt", "t\r\n");
  client.Reply(0, "Ann", "%s\n", t300.c_str());
  take("channel", "Ann: ttt", "t\n");
  for (const Case& c : cases) {
    EXPECT_EQ(c.line.size(), 255u) << c.what;
    EXPECT_TRUE(c.line.starts_with(c.begins)) << c.what;
    EXPECT_TRUE(c.line.ends_with(c.ends)) << c.what;
    // One line: no line feed but the last byte.
    EXPECT_EQ(c.line.find('\n'), c.line.ends_with("\n") ? 254 : c.line.npos)
        << c.what;
  }
}

TEST_F(OutputTest, ALineOf255CharactersIsQueuedWhole) {
  client.mutableOutput().SetPacingClock(platform.monotonic + 4);
  client.Send("%s", LineOf(255).c_str());
  ASSERT_EQ(client.output().Waiting(), 1);
  EXPECT_EQ(Queued().front(), LineOf(255));
  // Once the clock has caught up, even the longest line leaves.
  platform.Advance(4);
  client.FlushQueue();
  EXPECT_EQ(connection->sent, LineOf(255));
}

TEST(OutputSchedulerTest, NextOnAnEmptySchedulerGivesNothing) {
  OutputScheduler output;
  WaitingLine line;
  line.bytes = "stale";
  EXPECT_FALSE(output.Next(100, &line));
  EXPECT_EQ(line.bytes, "stale");
  testing::QueueLines(output, 1, 100, "a\r\n");
  testing::QueueLines(output, 1, 100, "bb\r\n");
  EXPECT_EQ(output.Waiting(), 2);
  ASSERT_TRUE(output.Next(100, &line));
  EXPECT_EQ(line.bytes, "a\r\n");
  EXPECT_EQ(output.Waiting(), 1);
  output.StartConnection();
  EXPECT_TRUE(output.Empty());
}

// The server's errors are taken for the last slash command that left, and
// a whisper in any of its spellings is none.
TEST_F(OutputTest, OnlySlashCommandsOtherThanWhispersAwaitTheServersAnswer) {
  struct Case {
    const char* line;
    bool command;
  };
  const Case kCases[] = {
      {"/w Ann hi\r\n", false},
      {"/W Ann hi\r\n", false},
      {"/whisper Ann hi\r\n", false},
      {"/WHISPER Ann hi\r\n", false},
      {"/msg Ann hi\r\n", false},
      {"/Msg Ann hi\r\n", false},
      {"/m Ann hi\r\n", false},
      {"/M Ann hi\r\n", false},
      {"hello /ban Ann\r\n", false},
      {"/ban Ann\r\n", true},
      {"/me waves\r\n", true},
      {"/whois Ann\r\n", true},
      {"/mute Ann\r\n", true},
      {"/wx Ann\r\n", true},
      {"/\r\n", true},
      {"/kick Ann\r\n", true},
  };
  for (const Case& c : kCases) {
    platform.Advance(10);
    const uint64_t commandBefore = client.sentLines().lastCommandLineId();
    client.Send("%s", c.line);
    const uint64_t id = client.sentLines().lastLineId();
    ASSERT_NE(id, 0u) << c.line;
    EXPECT_EQ(client.sentLines().lastCommandLineId() == id, c.command)
        << c.line;
    if (!c.command) {
      EXPECT_EQ(client.sentLines().lastCommandLineId(), commandBefore)
          << c.line;
    }
  }
}

TEST_F(OutputTest, LinesQueuedWhenAConnectionEndsAreNeverSent) {
  client.ApplySettings(
      vex::testing::ClientSettings("10.0.0.1", "robo", "secret"));
  client.SetHomeChannel("Main");
  client.mutableOutput().SetPacingClock(platform.monotonic + 4);
  client.Send("stale one\r\n");
  client.Reply(0, "Ann", "stale two\r\n");
  ASSERT_EQ(client.output().Waiting(), 2);
  client.Disconnect();
  platform.Advance(100);
  vex::testing::FakeConnection& next = platform.AddConnection();
  ASSERT_EQ(client.ConnectAndJoin(), 1);
  client.DispatchEvent("2010 NAME robo");
  for (int second = 0; second < 10; ++second) {
    platform.Advance(1);
    client.FlushQueue();
  }
  EXPECT_EQ(next.sent, "\x03\x04robo\r\nsecret\r\n/join Main\r\n");
  EXPECT_EQ(platform.AllSent().find("stale"), std::string::npos);
}

}  // namespace
}  // namespace vex

namespace vex {
namespace {

class BoundedQueueTest : public ::vex::testing::ClientTest {
 protected:
  BoundedQueueTest() {
    ConnectClient();
    // Booked ahead: everything below waits in the queue.
    client.mutableOutput().SetPacingClock(platform.monotonic + 4);
  }
};

TEST_F(BoundedQueueTest, TheBotsOwnLineWaitingUnchangedIsNotQueuedAgain) {
  // A join/leave flood: a greeting and a rejoin each time, which say all
  // they have to say once.
  const LinePurpose greeting{LineClass::kTalk, true};
  const LinePurpose rejoin{LineClass::kModeration, true};
  for (int i = 0; i < 1000; ++i) {
    client.SendFor(greeting, "Yo!\r\n");
    client.SendFor(rejoin, "/rejoin\r\n");
  }
  ASSERT_EQ(client.output().Waiting(), 2);
  const uint64_t first = client.sentLines().lastLineId();
  client.SendFor(rejoin, "/rejoin\r\n");
  EXPECT_EQ(client.sentLines().lastLineId(), first);
  // Once it has left, the same line may wait again.
  for (int i = 0; i < 10; ++i) {
    platform.Advance(2);
    client.FlushQueue();
  }
  EXPECT_EQ(connection->sent, "/rejoin\r\nYo!\r\n");
  client.mutableOutput().SetPacingClock(platform.monotonic + 4);
  client.SendFor(greeting, "Yo!\r\n");
  EXPECT_EQ(client.output().Waiting(), 1);
}

TEST_F(BoundedQueueTest, OwnLinesRepeatedWaitOnceAfterWhatCameBetween) {
  // The bot's own ban, rejoin and ban again: the ban is what holds.
  const LinePurpose own{LineClass::kModeration, true};
  client.SendFor(own, "/ban Bob\r\n");
  client.SendFor(own, "/rejoin\r\n");
  client.SendFor(own, "/ban Bob\r\n");
  for (int i = 0; i < 10; ++i) {
    platform.Advance(2);
    client.FlushQueue();
  }
  EXPECT_EQ(connection->sent, "/rejoin\r\n/ban Bob\r\n");
}

TEST_F(BoundedQueueTest, AnswersAreNeverMerged) {
  // A master's ban, unban and ban each go out; a list asked for twice
  // arrives twice, whole; so does small talk said twice.
  {
    const ChatClient::LinesFor answer(client, LineClass::kCommand);
    client.Send("/ban Bob\r\n");
  }
  {
    const ChatClient::LinesFor answer(client, LineClass::kCommand);
    client.Send("/unban Bob\r\n");
  }
  {
    const ChatClient::LinesFor answer(client, LineClass::kCommand);
    client.Send("/ban Bob\r\n");
  }
  client.Send("hi\r\n");
  client.Send("hi\r\n");
  for (int i = 0; i < 2; ++i) {
    const ChatClient::LinesFor answer(client, LineClass::kCommand);
    for (const char* line :
         {"/w Ann list:\r\n", "/w Ann b 2\r\n", "/w Ann End.\r\n"}) {
      client.Send("%s", line);
    }
  }
  for (int i = 0; i < 20; ++i) {
    platform.Advance(2);
    client.FlushQueue();
  }
  EXPECT_EQ(connection->sent,
            "/ban Bob\r\n/unban Bob\r\n/ban Bob\r\n/w Ann list:\r\n"
            "/w Ann b 2\r\n/w Ann End.\r\n/w Ann list:\r\n/w Ann b 2\r\n"
            "/w Ann End.\r\nhi\r\nhi\r\n");
}

TEST_F(BoundedQueueTest, ABurstIsCutAtTheBoundAndLoggedOnce) {
  struct Case {
    size_t length;  // of each line, CR LF included
    int kept;
  };
  const Case kCases[] = {
      {10, static_cast<int>(OutputScheduler::kMaxLines)},
      {255, static_cast<int>(OutputScheduler::kMaxBytes / 255)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    const int releasesBefore = platform.memoryReleases;
    for (int i = 0; i < 1000; ++i) {
      const std::string number = std::to_string(i);
      client.Send("%s%s\r\n", number.c_str(),
                  std::string(c.length - 2 - number.size(), '.').c_str());
    }
    EXPECT_EQ(client.output().Waiting(), c.kept);
    EXPECT_EQ(client.sentLines().lastLineId(), 0u);
    // Nothing is logged for the lost lines until the burst is over.
    const size_t logged = LogMessages().size();
    while (client.output().Waiting() > 0) {
      platform.Advance(1);
      client.FlushQueue();
    }
    const std::vector<std::string> log = LogMessages();
    int drops = 0;
    for (const std::string& line : log) {
      if (line.starts_with("Dropped ")) ++drops;
    }
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(log.back(), "Dropped " + std::to_string(1000 - c.kept) +
                              " lines: the output queue was full.");
    EXPECT_EQ(log.size(), logged + static_cast<size_t>(c.kept) + 1);
    EXPECT_EQ(platform.memoryReleases, releasesBefore + 1);
    // Log the next burst as a burst of its own.
    std::filesystem::remove(logPath);
    client.CloseLog();
    client.OpenLog(logPath.c_str());
    client.mutableOutput().SetPacingClock(platform.monotonic + 4);
  }
}

}  // namespace
}  // namespace vex
