// Fault injection with the real binary over loopback: one row per way a
// server can misbehave. For every row the bot goes through 50 faulty
// connections (the row's fault each time) and one good one, and
//  - stays alive;
//  - reconnects with the client's timing: after a connection shorter than
//    5 seconds it pauses 5 seconds, after a longer one it reconnects at once
//    (with no listener at all, one attempt every 5 seconds);
//  - handles the next valid event: a whispered question after the fault on
//    the same connection, which it must answer, where the row allows one
//    (after a flood, whose answers may fill its queue, it must have read
//    the whole flood), and the same question on the last connection;
//  - keeps the same number of open descriptors at the same point of every
//    connection;
//  - keeps its memory bounded: its resident size after the last connection
//    is within kRssGrowthLimitKb of what it was after the first fault (the
//    rows use a fixed handful of user names, so its lists stay small).
// Each row takes 4 to 6 minutes of mostly sleeping; ctest runs the rows in
// parallel (they start first, see tests/CMakeLists.txt).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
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
using std::chrono::duration;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kFaultyConnections = 50;
// A connection held this long is one the bot must count as healthy: its
// clock counts whole seconds, and the server's view of a connection is never
// longer than the bot's.
constexpr auto kHealthyHold = milliseconds(5500);
constexpr auto kHealthy = seconds(5);
// A connection this short is one the bot must count as too short, whatever
// the rounding of its clock (below 4 seconds) and the delays of the loopback.
constexpr auto kClearlyShort = milliseconds(3800);
// The pause after a short connection is 5 seconds; allow for the clock.
constexpr auto kShortestPause = milliseconds(4500);
constexpr auto kPromptReconnect = seconds(4);
// The flood row hands the bot 5,000,000 events: a leak of two bytes an event
// would pass this. ASan's allocator alone has been seen to grow by 2 MB.
constexpr long kRssGrowthLimitKb = 6 * 1024;

enum class Fault {
  kNoListener,
  kAcceptThenClose,
  kCloseMidLine,
  kReset,
  kLongLineThenNormalLine,
  kRandomMegabyte,
  kDribbledLine,
  kFlood,
  kStopsReading,
  kJoinLeaveFlood,
  kCommandFlood,
  kNewNamesFlood,
  kGuessingFlood,
};

struct FaultRow {
  const char* name;
  const char* address;
  Fault fault;
  const char* extraConfig = "";
};

// Addresses listed in e2e/e2e_support.h.
const FaultRow kRows[] = {
    {"no_listener", "127.0.0.100", Fault::kNoListener},
    {"accept_then_close", "127.0.0.101", Fault::kAcceptThenClose},
    {"close_mid_line", "127.0.0.102", Fault::kCloseMidLine},
    {"reset", "127.0.0.103", Fault::kReset},
    {"long_line_then_normal_line", "127.0.0.104",
     Fault::kLongLineThenNormalLine},
    {"random_megabyte", "127.0.0.105", Fault::kRandomMegabyte},
    {"dribbled_line", "127.0.0.106", Fault::kDribbledLine},
    {"flood_of_100000_lines", "127.0.0.107", Fault::kFlood},
    {"server_stops_reading", "127.0.0.108", Fault::kStopsReading},
    // Floods of a hostile user, 20,000 of them on each connection.
    {"join_leave_flood", "127.0.0.114", Fault::kJoinLeaveFlood},
    {"command_flood", "127.0.0.115", Fault::kCommandFlood},
    // The seen list reaches its limit on the first connection, so its
    // memory is all there after the first fault.
    {"new_names_flood", "127.0.0.116", Fault::kNewNamesFlood,
     "seenlimit = 20000\n"},
    {"guessing_flood", "127.0.0.117", Fault::kGuessingFlood},
};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

std::string Formatted(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A whisper the bot answers at once when its queue is empty, from a name
// used once (so that no flood gate holds it back): proof on the wire that
// the line was read as a line and handled. The log would not do: it keeps
// only a few lines of each kind a minute.
std::string Probe(const std::string& name) {
  return "1004 WHISPER " + name + " 0010 \"how are you?\"\r\n";
}

std::string ProbeAnswer(const std::string& name) { return "/w " + name + " "; }

int OpenDescriptors(pid_t pid) {
  int count = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(
           "/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != std::filesystem::directory_iterator();
       it.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
}

double Seconds(Clock::duration d) { return duration<double>(d).count(); }

// 100,000 event lines of the kinds a busy channel sends, from 16 users.
std::string FloodLines() {
  static const char* const kKinds[] = {
      "1002 JOIN u%d 0010 [CHAT]\r\n",
      "1005 TALK u%d 0010 \"nice weather today, robo\"\r\n",
      "1009 USER u%d 0012\r\n",
      "1004 WHISPER u%d 0010 \"hello there\"\r\n",
      "1023 EMOTE u%d 0010 \"waves at robo\"\r\n",
      "1003 LEAVE u%d 0010\r\n",
  };
  std::string lines;
  for (int i = 0; i < 100'000; ++i) lines += Formatted(kKinds[i % 6], i % 16);
  return lines;
}

// 20,000 lines of a hostile user's flood; `first` numbers new names.
std::string HostileFlood(Fault fault, int first) {
  std::string lines;
  switch (fault) {
    case Fault::kJoinLeaveFlood:
      // The bot alone in its channel: each pair is a first visitor to greet
      // and a leave after which it asks to rejoin.
      lines = "1007 CHANNEL \"Main\"\r\n1001 USER Robo 0000 [CHAT]\r\n";
      for (int i = 0; i < 10'000; ++i) {
        lines +=
            "1002 JOIN Stranger 0000 [CHAT]\r\n1003 LEAVE Stranger 0000\r\n";
      }
      break;
    case Fault::kCommandFlood:
      lines = "1004 WHISPER Owner 0010 \"validate letmein\"\r\n";
      for (int i = 0; i < 20'000; ++i) {
        lines += "1004 WHISPER Owner 0010 \"where\"\r\n";
      }
      break;
    case Fault::kNewNamesFlood:
      for (int i = 0; i < 20'000; ++i) {
        lines += Formatted("1004 WHISPER n%d 0010 \"hello\"\r\n", first + i);
      }
      break;
    case Fault::kGuessingFlood:
      for (int i = 0; i < 20'000; ++i) {
        lines +=
            Formatted("1004 WHISPER Mallory 0010 \"validate guess%d\"\r\n", i);
      }
      break;
    default:
      break;
  }
  return lines;
}

std::string RandomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

class FaultTableTest : public ::testing::TestWithParam<FaultRow> {
 protected:
  void SetUp() override {
    KeepAsanQuarantineSmall();

    bot.WriteFile(
        "Vex.cfg",
        BasicConfig(row().address, std::string("accesspassword = letmein\n") +
                                       row().extraConfig));
    bot.WriteFile("users.lst", "Owner 100\n");
    started = Clock::now();
  }

  const FaultRow& row() const { return GetParam(); }

  std::string Log() const { return bot.Log(); }

  [[nodiscard]] bool WaitForLogCount(const std::string& text, size_t count,
                                     Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      if (CountOccurrences(Log(), text) >= count) return true;
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(milliseconds(10));
    }
  }

  void ExpectAlive() {
    ASSERT_FALSE(bot.WaitForExit(milliseconds(0)).has_value())
        << "the bot died; log:\n"
        << Printable(Log()) << "\nstderr: " << bot.Stderr();
  }

  // Checks the time from the end of one connection (or failed attempt) to
  // the next against what the bot must do after a connection that lasted
  // `length`.
  void CheckReconnectTiming(Clock::duration length, Clock::duration gap) {
    if (length < kClearlyShort) {
      ++shortConnections;
      EXPECT_GE(gap, kShortestPause)
          << "no pause after a connection of " << Seconds(length) << " s";
    } else if (length >= kHealthy) {
      ++healthyConnections;
      EXPECT_LT(gap, kPromptReconnect)
          << "a pause after a connection of " << Seconds(length) << " s";
    } else {
      ++unclearConnections;
    }
  }

  // Called when the server has ended the faulty connection: notes when, and
  // how long the connection lasted.
  void NoteEnd(const ServerConnection& connection) {
    lastLength = Clock::now() - connection.acceptedAt();
    lastEnd = Clock::now();
  }

  void SampleConnected() { connectedFds.push_back(OpenDescriptors(bot.pid())); }
  void SampleBetween() { betweenFds.push_back(OpenDescriptors(bot.pid())); }

  void RunFault(FaultServer& server, int n);
  void RunNoListener();
  void RunLastConnection(FaultServer& server);
  void Report();

  BotProcess bot;
  Clock::time_point started;
  Clock::time_point lastEnd;
  Clock::duration lastLength{};
  int reconnections = 0;
  int shortConnections = 0;
  int healthyConnections = 0;
  int unclearConnections = 0;
  std::vector<int> connectedFds;
  std::vector<int> betweenFds;
  long rssAfterFirstFault = -1;
  long rssAtEnd = -1;
};

// One faulty connection: accept it, do the row's fault, end it.
void FaultTableTest::RunFault(FaultServer& server, int n) {
  SCOPED_TRACE(Formatted("faulty connection %d", n));
  std::unique_ptr<ServerConnection> connection = server.Accept(kPromptly);
  ASSERT_TRUE(connection) << "no reconnection; log:\n" << Printable(Log());
  if (n > 0) {
    ++reconnections;
    CheckReconnectTiming(lastLength, connection->acceptedAt() - lastEnd);
  }
  const std::string marker = Formatted("%s#%d#", row().name, n);
  const Fault fault = row().fault;

  if (fault == Fault::kAcceptThenClose) {
    connection->Close();
    NoteEnd(*connection);
    // Well inside the 5-second pause that follows.
    std::this_thread::sleep_for(milliseconds(1500));
    SampleBetween();
    return;
  }

  // The bot is logged in and serving the connection: the join that follows
  // the server's confirmation shows that it handles events.
  ASSERT_TRUE(connection->ConfirmLogin(kPromptly))
      << Printable(connection->received());
  if (fault == Fault::kStopsReading) {
    ASSERT_TRUE(WaitForLogCount("SendNow(): /join Main", n + 1, kPromptly));
  } else {
    ASSERT_TRUE(connection->ReadUntil("/join Main\r\n", kPromptly))
        << Printable(connection->received());
  }
  SampleConnected();

  const std::string after = Formatted("Probe%d", n);
  switch (fault) {
    case Fault::kCloseMidLine:
      ASSERT_TRUE(connection->Send("1018 INFO \"partial " + marker));
      connection->Close();
      break;
    case Fault::kReset:
      connection->Reset();
      break;
    case Fault::kLongLineThenNormalLine: {
      // Framed wrongly, the head of the long line would be a whisper, which
      // the bot would answer.
      const std::string tail = Formatted("Long%d", n);
      std::string line = "1004 WHISPER " + tail + " 0010 \"how are you";
      line.resize(3000, '?');
      ASSERT_TRUE(connection->Send(line));
      ASSERT_TRUE(connection->Send("\r\n" + Probe(after)));
      ASSERT_TRUE(connection->ReadUntil(ProbeAnswer(after), kPromptly))
          << Printable(connection->received());
      // Each is logged, as far as the log's limits allow.
      const size_t dropped =
          CountOccurrences(Log(), "Dropped an over-long line");
      EXPECT_GE(dropped, std::min<size_t>(n + 1, 10));
      EXPECT_LE(dropped, static_cast<size_t>(n + 1));
      EXPECT_EQ(CountOccurrences(connection->received(), ProbeAnswer(tail)),
                0u);
      // The connection stays.
      EXPECT_FALSE(
          connection->BotClosedBefore(connection->acceptedAt() + kHealthyHold))
          << "the bot ended the connection";
      connection->Close();
      break;
    }
    case Fault::kRandomMegabyte:
      ASSERT_TRUE(connection->Send(RandomBytes(1 << 20, 1000 + n)));
      ASSERT_TRUE(connection->Send("\r\n" + Probe(after)));
      ASSERT_TRUE(connection->ReadUntil(ProbeAnswer(after), kPromptly))
          << Printable(connection->received());
      connection->Close();
      break;
    case Fault::kDribbledLine: {
      std::string line = Probe(after);
      line.insert(line.size() - 4, 110 - line.size(), '?');
      for (size_t i = 0; i < line.size(); ++i) {
        if (i + 1 == line.size()) {
          // Nothing of it is handled before its line end.
          EXPECT_FALSE(
              connection->ReadUntil(ProbeAnswer(after), milliseconds(300)));
        }
        ASSERT_TRUE(connection->Send(line.substr(i, 1)));
        std::this_thread::sleep_for(milliseconds(50));
      }
      // Read whole, the line is a question from this very name.
      ASSERT_TRUE(connection->ReadUntil(ProbeAnswer(after), kPromptly))
          << Printable(connection->received());
      connection->Close();
      break;
    }
    case Fault::kFlood:
    case Fault::kJoinLeaveFlood:
    case Fault::kCommandFlood:
    case Fault::kNewNamesFlood:
    case Fault::kGuessingFlood: {
      static const std::string flood = FloodLines();
      ASSERT_TRUE(connection->Send(
          fault == Fault::kFlood ? flood : HostileFlood(fault, n * 20'000)));
      // The bot's queue may be full of answers, so only the socket can say
      // that it has read the whole flood.
      ASSERT_TRUE(connection->WaitUntilRead(kPromptly));
      EXPECT_FALSE(
          connection->BotClosedBefore(connection->acceptedAt() + kHealthyHold))
          << "the bot ended the connection";
      connection->Close();
      break;
    }
    case Fault::kStopsReading:
      // Something the bot answers, into a connection that takes nothing.
      ASSERT_TRUE(
          connection->Send("1004 WHISPER Reader 0010 \"how are you?\"\r\n"));
      std::this_thread::sleep_until(connection->acceptedAt() + kHealthyHold);
      // Unread bytes make this a reset.
      connection->Close();
      break;
    default:
      FAIL() << "no fault for this row";
  }
  NoteEnd(*connection);
}

void FaultTableTest::RunNoListener() {
  Clock::time_point lastFailure;
  for (int n = 0; n < kFaultyConnections; ++n) {
    SCOPED_TRACE(Formatted("failed attempt %d", n));
    ASSERT_TRUE(WaitForLogCount("Connect() failed.", n + 1, kPromptly))
        << Printable(Log());
    const auto now = Clock::now();
    if (n > 0) {
      ++reconnections;
      EXPECT_GE(now - lastFailure, kShortestPause);
    }
    lastFailure = now;
    SampleBetween();
    ASSERT_NO_FATAL_FAILURE(ExpectAlive());
    if (n == 0) rssAfterFirstFault = ResidentKb(bot.pid());
  }
  // The next attempt, at most 5 seconds on, finds a server.
  FaultServer server(row().address);
  ASSERT_TRUE(server.listening()) << server.error();
  lastLength = Clock::duration::zero();
  lastEnd = lastFailure;
  ASSERT_NO_FATAL_FAILURE(RunLastConnection(server));
}

// The good connection after the faults: the bot logs in and answers.
void FaultTableTest::RunLastConnection(FaultServer& server) {
  std::unique_ptr<ServerConnection> connection = server.Accept(kPromptly);
  ASSERT_TRUE(connection) << "no reconnection; log:\n" << Printable(Log());
  ++reconnections;
  if (row().fault != Fault::kNoListener) {
    CheckReconnectTiming(lastLength, connection->acceptedAt() - lastEnd);
  }
  ASSERT_TRUE(connection->ConfirmLogin(kPromptly))
      << Printable(connection->received());
  ASSERT_TRUE(connection->ReadUntil("/join Main\r\n", kPromptly))
      << Printable(connection->received());
  ASSERT_TRUE(
      connection->Send("1004 WHISPER Checker 0010 \"how are you?\"\r\n"));
  EXPECT_TRUE(connection->ReadUntil("/w Checker ", kPromptly))
      << Printable(connection->received());
  SampleConnected();
  rssAtEnd = ResidentKb(bot.pid());
  ASSERT_NO_FATAL_FAILURE(ExpectAlive());
}

void FaultTableTest::Report() {
  auto range = [](const std::vector<int>& fds) {
    if (fds.empty()) return std::string("-");
    const auto [low, high] = std::minmax_element(fds.begin(), fds.end());
    return Formatted("%d..%d (%zu samples)", *low, *high, fds.size());
  };
  const std::string figures = Formatted(
      "row %s: %d reconnections (%d after short connections, %d after "
      "healthy ones, %d unclear), fds while connected %s, fds between "
      "connections %s, RSS %ld kB after the first fault, %ld kB at the end, "
      "%.0f s",
      row().name, reconnections, shortConnections, healthyConnections,
      unclearConnections, range(connectedFds).c_str(),
      range(betweenFds).c_str(), rssAfterFirstFault, rssAtEnd,
      Seconds(Clock::now() - started));
  std::printf("[fault table] %s\n", figures.c_str());
  RecordProperty("figures", figures);
}

TEST_P(FaultTableTest, BotSurvivesAndReconnects) {
  ASSERT_TRUE(bot.Start()) << bot.error();
  if (row().fault == Fault::kNoListener) {
    ASSERT_NO_FATAL_FAILURE(RunNoListener());
  } else {
    FaultServer server(row().address,
                       row().fault == Fault::kStopsReading ? 1024 : 0);
    ASSERT_TRUE(server.listening()) << server.error();
    for (int n = 0; n < kFaultyConnections; ++n) {
      ASSERT_NO_FATAL_FAILURE(RunFault(server, n));
      ASSERT_NO_FATAL_FAILURE(ExpectAlive());
      if (n == 0) rssAfterFirstFault = ResidentKb(bot.pid());
    }
    ASSERT_NO_FATAL_FAILURE(RunLastConnection(server));
  }
  Report();

  EXPECT_GE(reconnections, kFaultyConnections);
  // Nearly every connection must have been clearly short or clearly
  // healthy, or the timing was hardly checked.
  EXPECT_LE(unclearConnections, kFaultyConnections / 10);
  for (const std::vector<int>* fds : {&connectedFds, &betweenFds}) {
    if (fds->empty()) continue;
    if (fds->front() < 0 && geteuid() != 0) {
      // The bot is not dumpable: only root may list its descriptors.
      std::printf("[fault table] descriptors not checked: run as root\n");
      continue;
    }
    EXPECT_GT(fds->front(), 0);
    EXPECT_EQ(std::count(fds->begin(), fds->end(), fds->front()),
              static_cast<long>(fds->size()))
        << "open descriptors changed: " << ::testing::PrintToString(*fds);
  }
  ASSERT_GT(rssAfterFirstFault, 0);
  ASSERT_GT(rssAtEnd, 0);
  EXPECT_LE(rssAtEnd - rssAfterFirstFault, kRssGrowthLimitKb);
  // The partial line of a closed connection never leaks into the next one.
  EXPECT_EQ(CountOccurrences(Log(), "partial "), 0u);
  if (row().fault == Fault::kGuessingFlood) {
    // A million guesses in all: the log shows a handful, and the guesser
    // never got in.
    EXPECT_LE(CountOccurrences(Log(), "Validation request by Mallory"), 60u);
    EXPECT_EQ(CountOccurrences(Log(), "SendNow(): /w Mallory"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(FaultTable, FaultTableTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<FaultRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vex::fault
