/*
 * Runs ChatClient against a fake platform that records sockets, lookups, sent bytes and sleeps, so
 * retries and pauses are checked without waiting. Tests queue the outcome of coming connects with
 * AddConnection and AddRefusal, which are used up in order; once the queue is empty, connecting
 * fails. ConnectAndJoin covers one series of attempts and the login, while RunConnectionCycle also
 * reads the connection to its end and pauses if it was short. The join itself is sent only when
 * the server's name event is dispatched.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bot/chat_client.h"
#include "support/recording_client.h"
#include "support/waiting_lines.h"

namespace vex {
namespace {

using ::vex::testing::Bytes;
using ::vex::testing::ClientTest;
using ::vex::testing::End;
using ::vex::testing::FakeConnection;
using ::vex::testing::Idle;
using ::vex::testing::Step;
using Lines = std::vector<std::string>;

// Counts matches that do not overlap, since each search starts behind the previous match. `part`
// must not be empty, or the search would never move on.
size_t CountOccurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

class ConnectAndJoinTest : public ClientTest {
 protected:
  ConnectAndJoinTest() {
    // The address is all digits and dots, so these tests connect without a name lookup and need no
    // host entry.
    client.ApplySettings(vex::testing::ClientSettings("10.1.2.3", "robo",
                                                      "Pa55word", "Main Hall"));
  }

  // A connection on which the server confirms the login, holds the
  // connection open for `seconds` and then closes it.
  static std::vector<Step> OpenFor(int seconds) {
    std::vector<Step> steps = {Bytes("2010 NAME robo\r\n")};
    // One Idle step stands for one second: OpenFor(4) gives six steps, the name line, four idle
    // ones and the end.
    steps.insert(steps.end(), static_cast<size_t>(seconds), Idle());
    steps.push_back(End());
    return steps;
  }
};

TEST_F(ConnectAndJoinTest, LogsInAndJoinsTheHomeChannelOnceTheServerConfirms) {
  FakeConnection& server = platform.AddConnection();
  EXPECT_EQ(client.ConnectAndJoin(), 1);
  // Only the login has gone out so far. The join follows the 2010 event, whose trailing carriage
  // return must do no harm.
  EXPECT_EQ(server.sent, "\x03\x04robo\r\nPa55word\r\n");
  client.DispatchEvent("2010 NAME robo\r");
  EXPECT_EQ(server.sent,
            "\x03\x04robo\r\nPa55word\r\n"
            "/join Main Hall\r\n");
  EXPECT_EQ(platform.connectPorts, (std::vector<uint16_t>{6112}));
  // The log shows the account line with its control bytes spelled out, and nothing of the password
  // line sent with it.
  EXPECT_EQ(LogMessages(),
            (Lines{"Attempting to connect...", "SendNow(): \\x03\\x04robo",
                   "SendNow(): /join Main Hall"}));
  EXPECT_TRUE(platform.sleeps.empty());
}

TEST_F(ConnectAndJoinTest, ANewHomeChannelIsJoinedAtTheNextLogin) {
  client.SetHomeChannel("Back Room");
  // Setting the home channel sends nothing by itself; it is used when the next login is confirmed.
  EXPECT_TRUE(platform.AllSent().empty());
  FakeConnection& server = platform.AddConnection();
  client.ConnectAndJoin();
  client.DispatchEvent("2010 NAME robo");
  EXPECT_TRUE(server.sent.ends_with("/join Back Room\r\n"));
  // Longer names are cut to 127 characters, not refused.
  client.SetHomeChannel(std::string(200, 'c'));
  EXPECT_EQ(client.home().homeChannel(), std::string(127, 'c'));
}

TEST_F(ConnectAndJoinTest, OnlyDigitsAndDotsSkipTheNameLookup) {
  struct Case {
    const char* server;
    bool lookedUp;
    uint32_t address;  // in network byte order
  };
  const uint32_t kResolved = htonl(0x0A000001);
  const Case kCases[] = {
      {"1.2.3.4", false, htonl(0x01020304)},
      // Not a valid address, but still no lookup.
      {"999.1.1.1", false, INADDR_NONE},
      {"", false, INADDR_NONE},
      {"...", false, INADDR_NONE},
      {"1.2.3.4a", true, kResolved},
      {"chat.example.net", true, kResolved},
      {" 1.2.3.4", true, kResolved},
      {"1.2.3.4.", false, INADDR_NONE},
      {"1.2.3", false, htonl(0x01020003)},
  };
  for (const Case& c : kCases) {
    vex::testing::FakePlatform net;
    // Every string would resolve if asked for, so a skipped lookup shows both in the empty lookup
    // list and in the address used.
    net.hosts[c.server] = kResolved;
    net.AddConnection();
    ChatClient plain(net);
    plain.ApplySettings(vex::testing::ClientSettings(c.server));
    EXPECT_EQ(plain.Connect(), 1) << "[" << c.server << "]";
    EXPECT_EQ(net.lookups, c.lookedUp ? Lines{c.server} : Lines{})
        << "[" << c.server << "]";
    EXPECT_EQ(net.connectAddresses, (std::vector<uint32_t>{c.address}))
        << "[" << c.server << "]";
  }
}

TEST_F(ConnectAndJoinTest, AFailedLookupOpensNoSocket) {
  client.ApplySettings(vex::testing::ClientSettings("1.2.3.4a"));
  // This connection would be accepted, so the failure comes from the lookup alone, and it must
  // come before a socket is opened.
  platform.AddConnection();
  EXPECT_EQ(client.Connect(), 0);
  EXPECT_EQ(platform.lookups, (Lines{"1.2.3.4a"}));
  EXPECT_EQ(platform.socketsOpened, 0);
  EXPECT_FALSE(client.connection().IsOpen());
}

TEST_F(ConnectAndJoinTest, AnUnreachableServerIsTriedEveryFiveSecondsForEver) {
  // Nobody listens: every connect fails.
  client.RunConnectionCycle();
  client.RunConnectionCycle();
  Lines expected;
  // Each cycle logs one opening line and then two lines for each of its ten attempts.
  for (int series = 0; series < 2; ++series) {
    expected.push_back("Attempting to connect...");
    for (int attempt = 0; attempt < 10; ++attempt) {
      expected.push_back("Connect() failed.");
      expected.push_back(
          "Cannot connect to 10.1.2.3 port 6112: Connection refused");
    }
  }
  EXPECT_EQ(LogMessages(), expected);
  // Ten attempts in each of two cycles give 20 pauses. The last failure of a series is followed by
  // a pause as well, so the next series starts at the same spacing.
  EXPECT_EQ(platform.sleeps, std::vector<int>(20, 5));
  EXPECT_EQ(platform.socketsOpened, 20);
  // All 20 sockets were opened and every one was closed again after its failed connect.
  EXPECT_EQ(platform.openSockets, 0);
  EXPECT_FALSE(client.connection().IsOpen());
  EXPECT_TRUE(client.calls.empty());
}

TEST_F(ConnectAndJoinTest, EveryKindOfFailedAttemptIsRetriedAndExplained) {
  struct Case {
    const char* what;
    std::string server;
    bool openFails;
    const char* reason;  // FailureReason of the platform
    const char* logged;  // the line after "Connect() failed."
  };
  // The reason text comes from the platform, while the words before it tell which step failed:
  // lookup, socket or connect. A server written as host:port fails in the lookup and gets an extra
  // hint about the fixed port.
  const Case kCases[] = {
      {"lookup", "nowhere.example", false, "Name or service not known",
       "Cannot find the server \"nowhere.example\": Name or service not "
       "known"},
      {"host:port", "chat.example.net:6112", false, "Name or service not known",
       "Cannot find the server \"chat.example.net:6112\": Name or service "
       "not known (the port is always 6112: give the host name alone)"},
      {"socket", "10.1.2.3", true, "Too many open files",
       "Cannot open a socket: Too many open files"},
      {"refused", "10.1.2.3", false, "Connection refused",
       "Cannot connect to 10.1.2.3 port 6112: Connection refused"},
      {"timed out", "10.1.2.3", false, "Connection timed out",
       "Cannot connect to 10.1.2.3 port 6112: Connection timed out"},
  };
  for (const Case& c : kCases) {
    vex::testing::FakePlatform net;
    vex::testing::TempDir scratch;
    net.openFails = c.openFails;
    net.failureReason = c.reason;
    ChatClient plain(net);
    plain.OpenLog(scratch.File("Vex.log").c_str());
    plain.ApplySettings(vex::testing::ClientSettings(c.server));
    EXPECT_EQ(plain.ConnectAndJoin(), 0) << c.what;
    EXPECT_EQ(net.sleeps, std::vector<int>(10, 5)) << c.what;
    EXPECT_EQ(net.openSockets, 0) << c.what;
    EXPECT_FALSE(plain.connection().IsOpen()) << c.what;
    const std::string log = vex::testing::ReadFile(scratch.File("Vex.log"));
    // The leading space and the line end enclose the whole message, so a reason followed by the
    // port hint is not mistaken for the plain one.
    EXPECT_EQ(CountOccurrences(log, std::string(" ") + c.logged + "\r\n"), 10u)
        << log;
    // One opening line and two lines for each of ten attempts make 21.
    EXPECT_EQ(CountOccurrences(log, "\r\n"), 21u) << log;
  }
}

TEST_F(ConnectAndJoinTest, ConnectsAtTheFirstAttemptThatWorks) {
  platform.AddRefusal();
  platform.AddRefusal();
  platform.AddRefusal();
  FakeConnection& server = platform.AddConnection();
  EXPECT_EQ(client.ConnectAndJoin(), 1);
  // One pause for each refusal, and none after the attempt that succeeds.
  EXPECT_EQ(platform.sleeps, (std::vector<int>{5, 5, 5}));
  EXPECT_EQ(platform.openSockets, 1);
  EXPECT_EQ(client.connection().socket(), server.sock);
  EXPECT_TRUE(server.sent.starts_with("\x03\x04robo\r\n"));
  EXPECT_EQ(LogMessages(),
            (Lines{"Attempting to connect...", "Connect() failed.",
                   "Cannot connect to 10.1.2.3 port 6112: Connection refused",
                   "Connect() failed.",
                   "Cannot connect to 10.1.2.3 port 6112: Connection refused",
                   "Connect() failed.",
                   "Cannot connect to 10.1.2.3 port 6112: Connection refused",
                   "SendNow(): \\x03\\x04robo"}));
}

TEST_F(ConnectAndJoinTest, StandardErrorHearsOfTheFirstFailureAndTheEnd) {
  char* data = nullptr;
  size_t size = 0;
  // A memory stream stands in for standard error. Its buffer and size are up to date only after a
  // flush or close, and the buffer has to be freed by the caller, hence the order of the calls at
  // the end.
  std::FILE* stream = open_memstream(&data, &size);
  client.TellProblemsOn(stream);
  // Two rounds show that a success starts the count afresh: the second round reports its first
  // failure again, and again 3 attempts rather than 6.
  for (int series = 0; series < 2; ++series) {
    for (int i = 0; i < 3; ++i) platform.AddRefusal();
    platform.AddConnection();
    EXPECT_EQ(client.ConnectAndJoin(), 1);
    client.Disconnect();
  }
  // A connection made at once says nothing.
  platform.AddConnection();
  EXPECT_EQ(client.ConnectAndJoin(), 1);
  std::fflush(stream);
  const std::string told(data, size);
  std::fclose(stream);
  std::free(data);
  const std::string series =
      "Cannot connect to 10.1.2.3 port 6112: Connection refused\n"
      "Connected to the server again after 3 failed attempts.\n";
  EXPECT_EQ(told, series + series);
}

TEST_F(ConnectAndJoinTest, ReconnectsAtOnceAfterALongConnection) {
  // Five idle steps keep this connection open for five seconds, just long enough to go without a
  // pause.
  FakeConnection& first =
      platform.AddConnection({Bytes("2010 NAME robo\r\n"), Idle(), Idle(),
                              Idle(), Idle(), Idle(), End()});
  FakeConnection& second = platform.AddConnection();
  client.RunConnectionCycle();
  EXPECT_TRUE(first.closed);
  EXPECT_EQ(platform.openSockets, 0);
  EXPECT_FALSE(client.connection().IsOpen());
  EXPECT_TRUE(platform.sleeps.empty());
  client.RunConnectionCycle();
  EXPECT_TRUE(second.sent.starts_with("\x03\x04robo\r\n"));
  // The second server sends no name, so this one is left over from the first connection.
  EXPECT_EQ(client.channel().uniqueName(), "robo");
  // The second connection closed at once, which earns a pause.
  EXPECT_EQ(platform.sleeps, (std::vector<int>{5}));
}

TEST_F(ConnectAndJoinTest, PausesAfterAConnectionShorterThanFiveSeconds) {
  struct Case {
    int seconds;
    std::vector<int> sleeps;
  };
  // The limit lies between 4 and 5 seconds: a connection of exactly five seconds already counts as
  // long.
  const Case kCases[] = {
      {0, {5}}, {1, {5}}, {4, {5}}, {5, {}}, {6, {}}, {60, {}},
  };
  for (const Case& c : kCases) {
    vex::testing::FakePlatform net;
    ChatClient plain(net);
    plain.ApplySettings(vex::testing::ClientSettings("10.1.2.3"));
    FakeConnection& server = net.AddConnection(OpenFor(c.seconds));
    plain.RunConnectionCycle();
    EXPECT_TRUE(server.closed) << c.seconds;
    EXPECT_EQ(net.sleeps, c.sleeps) << c.seconds << " seconds";
  }
}

TEST_F(ConnectAndJoinTest, AShortConnectionThenAnUnreachableServer) {
  // A short connection, then an unreachable server: one pause for the
  // short connection, then ten for the failed attempts.
  platform.AddConnection(OpenFor(1));
  client.RunConnectionCycle();
  client.RunConnectionCycle();
  EXPECT_EQ(platform.sleeps, std::vector<int>(11, 5));
}

TEST_F(ConnectAndJoinTest, ConnectEmptiesTheOutputQueue) {
  // Puts the pacing clock four seconds ahead of the present, so the line has to wait in the queue
  // instead of going out at once.
  client.mutableOutput().SetPacingClock(platform.monotonic + 4);
  client.Send("waiting\r\n");
  ASSERT_EQ(client.output().Waiting(), 1);
  // Even an attempt that fails drops the waiting lines.
  EXPECT_EQ(client.Connect(), 0);
  EXPECT_EQ(client.output().Waiting(), 0);
}

TEST_F(ConnectAndJoinTest, StateSurvivesAReconnection) {
  platform.AddConnection(
      {Bytes("1007 CHANNEL \"Main Hall\"\r\n1001 USER Ann 0010\r\n"
             "2010 NAME robo#2\r\n"),
       End()});
  // Talk is held back: six lines wait when it comes.
  testing::QueueLines(client.mutableOutput(), 6, platform.monotonic);
  std::string talk = "hi";
  ASSERT_EQ(client.OnTalk("Ann", talk, 0), 0);
  client.RunConnectionCycle();
  // Taken after the first cycle, so the last check shows that a series of failed attempts does not
  // move the pacing clock.
  const int64_t clock = client.output().pacingClock();
  EXPECT_EQ(client.channel().name(), "Main Hall");
  EXPECT_EQ(client.channel().uniqueName(), "robo#2");
  EXPECT_EQ(client.channel().roster().Count(), 1);
  EXPECT_TRUE(client.output().wasBackedUp());
  EXPECT_GT(clock, 0);
  // The next series finds nobody; the state stays as it was.
  client.RunConnectionCycle();
  EXPECT_EQ(client.channel().name(), "Main Hall");
  EXPECT_EQ(client.channel().roster().Count(), 1);
  EXPECT_EQ(client.output().pacingClock(), clock);
}

TEST_F(ConnectAndJoinTest, DisconnectClosesOnce) {
  platform.AddConnection();
  ASSERT_EQ(client.Connect(), 1);
  client.Disconnect();
  EXPECT_FALSE(client.connection().IsOpen());
  EXPECT_EQ(platform.openSockets, 0);
  // A second call must find nothing left to close; closing again would upset the count of open
  // sockets.
  client.Disconnect();
  EXPECT_EQ(platform.openSockets, 0);
}

TEST_F(ConnectAndJoinTest, TheDestructorClosesAnOpenSocket) {
  vex::testing::FakePlatform net;
  net.AddConnection();
  {
    // The inner block ends the client's life while the platform lives on, so the socket count can
    // still be read afterwards.
    ChatClient plain(net);
    plain.ApplySettings(vex::testing::ClientSettings("10.1.2.3"));
    ASSERT_EQ(plain.Connect(), 1);
    EXPECT_EQ(net.openSockets, 1);
  }
  EXPECT_EQ(net.openSockets, 0);
}

}  // namespace
}  // namespace vex
