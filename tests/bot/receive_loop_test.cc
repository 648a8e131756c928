/*
 * Feeds scripted bytes, idle seconds and failures to the client's receive loop and checks what
 * comes out. A Session ties a fake platform, a recording client and a log in a scratch directory
 * together; Run() plays the script until an end or failure step stops the loop. The tests then
 * compare the recorded calls, the lines still waiting at each call, the bytes sent and the log.
 * They cover how bytes are cut into lines, which lines are dropped, and when the queue is flushed
 * and OnIdle called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_client.h"
#include "support/waiting_lines.h"

namespace vex {
namespace {

using ::vex::testing::Bytes;
using ::vex::testing::End;
using ::vex::testing::FakePlatform;
using ::vex::testing::Idle;
using ::vex::testing::ReceiveError;
using ::vex::testing::RecordingClient;
using ::vex::testing::Step;
using ::vex::testing::TempDir;
using ::vex::testing::WaitError;
using Lines = std::vector<std::string>;

std::string Info(const std::string& text) {
  return "1018 INFO \"" + text + "\"\r\n";
}
// The recorded form is handler, name, flags and text: an INFO line has no name and flags 0, so
// "one" gives "OnInfo |0|one".
std::string InfoCall(const std::string& text) { return "OnInfo |0|" + text; }

// One client serving one scripted connection, its log in a scratch
// directory.
class Session {
 public:
  // `chunk` limits the bytes of one receive (0: as many as fit).
  explicit Session(std::vector<Step> steps, size_t chunk = 0) {
    client.OpenLog(dir.File("Vex.log").c_str());
    // The script has to be in place before Connect(), which gives the client this connection. The
    // platform keeps the connection; the session holds a pointer to it.
    connection = &platform.AddConnection(std::move(steps));
    connection->chunk = chunk;
    client.Connect();
  }

  int Run() { return client.RunSession(); }

  // The log's lines without their time stamps.
  Lines LogMessages() const {
    const std::string log = vex::testing::ReadFile(dir.File("Vex.log"));
    Lines messages;
    // A record counts once its CR LF is there; a tail without one is left out. Each record must
    // have at least the 25 characters of time stamp that are skipped here, or the length passed to
    // substr would wrap around.
    for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      messages.push_back(log.substr(at + 25, end - at - 25));
    }
    return messages;
  }

  // The order matters: members are destroyed in reverse, so the client goes before the platform it
  // refers to and before the directory that holds its log.
  TempDir dir;
  FakePlatform platform;
  RecordingClient client{platform};
  vex::testing::FakeConnection* connection;
};

// Counts lines, not occurrences: a line that has the part twice adds one.
int CountContaining(const Lines& lines, const std::string& part) {
  int count = 0;
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) ++count;
  }
  return count;
}

TEST(ReceiveLoopTest, DispatchesTheLinesOfOneReceiveThenFlushesOnce) {
  Session session(
      {Bytes(Info("one") + "1001 USER Ann 0010\r\n" + Info("three")), End()});
  // One line waits and the pacing clock lets it go now: it must leave after
  // all three lines and before OnIdle.
  session.client.mutableOutput().SetPacingClock(session.platform.monotonic);
  testing::QueueLines(session.client.mutableOutput(), 1,
                      session.platform.monotonic, "queued\r\n");
  EXPECT_EQ(session.Run(), 0);
  EXPECT_EQ(session.client.calls, (Lines{InfoCall("one"), "OnUserShown Ann|10|",
                                         InfoCall("three"), "idle"}));
  // Lines waiting at each call: the queued one is still there for all three events and gone by
  // OnIdle.
  EXPECT_EQ(session.client.waiting, (std::vector<int>{1, 1, 1, 0}));
  EXPECT_EQ(session.connection->sent, "queued\r\n");
}

TEST(ReceiveLoopTest, IdleWaitsFlushAndCallOnIdleOncePerSecond) {
  Session session({Idle(), Idle(), Idle(), Idle(), End()});
  // The clock is booked 4 seconds ahead: a short line may leave whenever
  // it stands no more than 2 seconds ahead.
  session.client.mutableOutput().SetPacingClock(session.platform.monotonic + 4);
  for (const char* line : {"a\r\n", "b\r\n", "c\r\n"}) {
    testing::QueueLines(session.client.mutableOutput(), 1,
                        session.platform.monotonic, line);
  }
  const int64_t start = session.platform.monotonic;
  session.Run();
  EXPECT_EQ(session.client.calls, (Lines{"idle", "idle", "idle", "idle"}));
  // Each idle wait passes one second, and a short line costs 2. The lead falls from 4 to 3
  // (refused), then to 2, where "a" leaves and books it back to 4; then 3 (refused) and 2 again,
  // where "b" leaves. "c" is still waiting at the end.
  EXPECT_EQ(session.client.waiting, (std::vector<int>{3, 2, 2, 1}));
  EXPECT_EQ(session.platform.monotonic - start, 4);
  EXPECT_EQ(session.connection->sent, "a\r\nb\r\n");
}

TEST(ReceiveLoopTest, ALineSplitOverReceivesIsDispatchedOnceWhenComplete) {
  Session session(
      {Bytes("1018 INFO \"sp"), Bytes("lit\"\r"), Bytes("\n"), End()});
  session.Run();
  // The first two receives complete no line yet still end in OnIdle; the lone LF of the third
  // completes it.
  EXPECT_EQ(session.client.calls,
            (Lines{"idle", "idle", InfoCall("split"), "idle"}));
}

TEST(ReceiveLoopTest, ReceiveSizesDoNotChangeTheLines) {
  // The empty line and the 1500 digits must give no event, however they are cut up. The digits do
  // begin like an event, so they get past the check on the first byte.
  const std::string stream = Info("first") + "1001 USER Ann 0012\r\n" + "\r\n" +
                             Info("x") + "2010 NAME Robo\r\n" +
                             std::string(1500, '9') + "\n" + Info("last");
  for (size_t chunk : {0, 1, 2, 3, 7, 64, 1000, 2047}) {
    Session session({Bytes(stream), End()}, chunk);
    // The number of idle calls varies with the chunk size, so the comparison uses Events(), which
    // leaves them out.
    session.Run();
    EXPECT_EQ(session.client.Events(),
              (Lines{InfoCall("first"), "OnUserShown Ann|12|", InfoCall("x"),
                     "OnUniqueName Robo|0|", InfoCall("last")}))
        << "chunk " << chunk;
  }
}

TEST(ReceiveLoopTest, TheCarriageReturnStaysTheLastByte) {
  Session session({Bytes("1018 INFO \"one quote\r\n"
                         "1018 INFO \"two quotes\"\r\n"
                         "2010 NAME Robo\r\n"),
                   End()});
  session.Run();
  // Without a closing quote the text runs to the end of the line and takes the CR with it; a
  // closing quote stops it before the CR.
  EXPECT_EQ(session.client.Events(),
            (Lines{InfoCall("one quote\r"), InfoCall("two quotes"),
                   "OnUniqueName Robo|0|"}));
}

TEST(ReceiveLoopTest, LinesNotBeginningWithADigitAreDropped) {
  // Each of these would reach OnInfo if it were dispatched.
  Session session({Bytes("\n"
                         "\r\n"
                         " 1018 INFO \"blank\"\r\n"
                         "\t1018 INFO \"tab\"\r\n"
                         "\r1018 INFO \"cr\"\r\n"
                         "+1018 INFO \"sign\"\r\n"
                         "INFO 1018 \"letter\"\r\n" +
                         Info("kept")),
                   End()});
  session.Run();
  EXPECT_EQ(session.client.Events(), (Lines{InfoCall("kept")}));
  // Dropping such lines is silent: the log holds just the end of the connection.
  EXPECT_EQ(session.LogMessages(), (Lines{"recv() returned 0"}));
}

TEST(ReceiveLoopTest, ANulByteEndsTheLine) {
  using std::string_literals::operator""s;
  // The s suffix keeps the bytes behind each NUL, which a plain literal would lose on conversion
  // to std::string. The lone NUL has its own literal because "\01018" would be read as the octal
  // escape \010 followed by "18". It makes the hidden line begin with a NUL instead of a digit, so
  // that line is dropped.
  Session session({Bytes("1018 INFO \"ab\0cd\"\r\n"s
                         "1001 USER Bo\0b 0012\r\n"s
                         "\0"s +
                         "1018 INFO \"hidden\"\r\n"s + Info("after")),
                   End()});
  session.Run();
  EXPECT_EQ(session.client.Events(),
            (Lines{InfoCall("ab"), "OnUserShown Bo|0|", InfoCall("after")}));
}

TEST(ReceiveLoopTest, TheLongestLineIsDispatchedWhole) {
  // 2047 bytes before the LF; the flags at its very end show it arrived
  // whole. Behind a short line, the long one starts inside the buffer and
  // must be moved to its front to fit.
  std::string longest = "1001 USER bob";
  // 13 bytes of text, 2032 blanks and the two flag digits make 2047. With the last byte lost, the
  // flags would read 1 instead of 12.
  longest += std::string(2047 - longest.size() - 2, ' ') + "12";
  ASSERT_EQ(longest.size(), 2047u);
  for (const std::string& before : {std::string(), Info("short")}) {
    for (size_t chunk : {0, 100}) {
      Session session({Bytes(before + longest + "\n" + Info("next")), End()},
                      chunk);
      session.Run();
      Lines expected;
      if (!before.empty()) expected.push_back(InfoCall("short"));
      expected.push_back("OnUserShown bob|12|");
      expected.push_back(InfoCall("next"));
      EXPECT_EQ(session.client.Events(), expected)
          << before.size() << " chunk " << chunk;
      EXPECT_EQ(session.LogMessages(), (Lines{"recv() returned 0"}));
    }
  }
}

TEST(ReceiveLoopTest, AnOverLongLineIsDroppedAndTheConnectionStays) {
  struct Case {
    size_t before;  // bytes of short lines in front of it
    size_t length;  // bytes of the over-long line before its LF
    size_t chunk;   // bytes per receive, 0: as many as fit
    int overLongLines;
  };
  // 2048 is the shortest length that is too long, one byte over the longest line allowed.
  const Case kCases[] = {
      {0, 2048, 0, 1},   {0, 2049, 0, 1},   {0, 3000, 0, 1},
      {0, 5000, 0, 1},   {0, 3000, 700, 1}, {0, 9000, 2048, 1},
      {100, 3000, 0, 1}, {100, 2048, 1, 1}, {0, 4100, 0, 2},
      {500, 2500, 0, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "before " << c.before << " length "
                                      << c.length << " chunk " << c.chunk);
    // A piece of an over-long line would reach OnInfo if the loop lost its
    // place and dispatched it.
    std::string junk;
    while (junk.size() < c.length) junk += "1018 INFO \"junk\" ";
    junk.resize(c.length);
    std::string stream;
    Lines expected;
    // Each short line is 20 bytes, so 100 gives five of them and 500 gives 25.
    while (stream.size() < c.before) {
      stream += Info("before");
      expected.push_back(InfoCall("before"));
    }
    for (int i = 0; i < c.overLongLines; ++i) {
      stream += junk + "\n";
      // Follows the LF directly: it is lost if the loop skips too much, and junk shows up if it
      // skips too little.
      stream += Info("next");
      expected.push_back(InfoCall("next"));
    }
    expected.push_back(InfoCall("later"));
    // "later" comes after an idle second, which shows that the connection outlived the over-long
    // lines.
    Session session({Bytes(stream), Idle(), Bytes(Info("later")), End()},
                    c.chunk);
    session.Run();
    EXPECT_EQ(session.client.Events(), expected);
    const Lines log = session.LogMessages();
    // One entry per over-long line, however many receives it took, plus the one for the end.
    ASSERT_EQ(log.size(), static_cast<size_t>(c.overLongLines) + 1);
    EXPECT_EQ(CountContaining(log, "over-long"), c.overLongLines);
    EXPECT_EQ(log.back(), "recv() returned 0");
  }
}

TEST(ReceiveLoopTest, EndsOnAFailedWaitOrReceive) {
  struct Case {
    Step last;
    const char* message;
  };
  const Case kCases[] = {
      {End(), "recv() returned 0"},
      {ReceiveError(-1), "recv() returned -1"},
      {WaitError(-1), "select() returned -1"},
      {WaitError(-4), "select() returned -4"},
  };
  for (const Case& c : kCases) {
    // "never" lies behind the failing step, so a loop that carried on would dispatch it.
    Session session({Bytes(Info("a")), c.last, Bytes(Info("never"))});
    EXPECT_EQ(session.Run(), 0);
    // The failure ends the loop before FlushQueue and OnIdle.
    EXPECT_EQ(session.client.calls, (Lines{InfoCall("a"), "idle"}))
        << c.message;
    EXPECT_EQ(session.LogMessages(), (Lines{c.message}));
  }
}

TEST(ReceiveLoopTest, WithoutASocketReturnsAtOnce) {
  Session session({Bytes(Info("never")), End()});
  // The script is still unread here; zero receives below shows that the loop did not touch the old
  // connection.
  session.client.Disconnect();
  EXPECT_EQ(session.Run(), 0);
  EXPECT_TRUE(session.client.calls.empty());
  EXPECT_EQ(session.connection->receives, 0);
  EXPECT_EQ(vex::testing::ReadFile(session.dir.File("Vex.log")), "");
}

}  // namespace
}  // namespace vex
