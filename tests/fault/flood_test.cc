// Floods a hostile user can make, against the real binary over loopback:
// joins and leaves of an empty channel, a master's burst of one command,
// whispers from ever-new names, a storm of password guesses, and guesses
// from thousands of names taking turns. The bot's memory must stay under a
// bound and come back down afterwards, its log must stay a handful of lines
// per flood, a guesser stays locked out, and names taking turns get a
// handful of guesses examined between them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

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
using std::chrono::seconds;

// A bot built with AddressSanitizer (as these tests then are) keeps what
// its allocator took, its quarantine and its shadow memory, and gives
// nothing back to the system: a few MB more, for good.
#ifdef __SANITIZE_ADDRESS__
constexpr long kSanitizerKb = 6 * 1024;
#else
constexpr long kSanitizerKb = 0;
#endif

// What the resident size did during a flood.
struct Memory {
  long before = -1;
  long peak = -1;
  long after = -1;
};

class FloodTest : public ::testing::Test {
 protected:
  // Starts the bot, lets it log in and puts it in Main with `others`
  // (flags 0: the bot holds no operator rights).
  void Start(const char* address, const std::string& others,
             const std::string& extraConfig = "",
             const std::string& users = "Owner 100\n") {
    KeepAsanQuarantineSmall();
    server_ = std::make_unique<FaultServer>(address);
    ASSERT_TRUE(server_->listening()) << server_->error();
    bot.WriteFile("Vex.cfg", BasicConfig(address, "accesspassword = letmein\n" +
                                                      extraConfig));
    bot.WriteFile("users.lst", users);
    ASSERT_TRUE(bot.Start()) << bot.error();
    connection = server_->Accept(kPromptly);
    ASSERT_TRUE(connection) << Printable(bot.Log());
    ASSERT_TRUE(connection->ConfirmLogin(kPromptly));
    ASSERT_TRUE(connection->ReadUntil("/join Main\r\n", kPromptly));
    ASSERT_TRUE(
        connection->Send("1007 CHANNEL \"Main\"\r\n"
                         "1001 USER Robo 0000 [CHAT]\r\n" +
                         others));
    // Let the start-up settle before the first sample.
    std::this_thread::sleep_for(milliseconds(500));
    memory.before = ResidentKb(bot.pid());
  }

  // Sends chunks made by `next` for `length`, sampling the bot's memory.
  template <typename Next>
  void Flood(std::chrono::steady_clock::duration length, Next next) {
    const auto end = std::chrono::steady_clock::now() + length;
    auto sampled = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      ASSERT_TRUE(connection->Send(next())) << Printable(bot.Log());
      if (std::chrono::steady_clock::now() - sampled > milliseconds(100)) {
        memory.peak = std::max(memory.peak, ResidentKb(bot.pid()));
        sampled = std::chrono::steady_clock::now();
      }
    }
  }

  // Marks the end of the flood with a line the bot logs, waits for it and
  // for the queue to drain, and notes the memory then.
  void Settle(const std::string& marker) {
    ASSERT_TRUE(connection->Send("1018 INFO \"" + marker + "\"\r\n"));
    ASSERT_TRUE(bot.WaitForLog("INFO: " + marker, seconds(60)))
        << Printable(bot.Log().substr(0, 4000));
    std::this_thread::sleep_for(seconds(12));
    memory.after = ResidentKb(bot.pid());
    std::printf(
        "[flood] %s: RSS %ld kB before, %ld kB at the peak, %ld kB "
        "after; %zu bytes of log\n",
        ::testing::UnitTest::GetInstance()->current_test_info()->name(),
        memory.before, memory.peak, memory.after, bot.Log().size());
  }

  void ExpectBounded(long boundKb) {
    ASSERT_GT(memory.before, 0);
    EXPECT_LE(memory.peak, memory.before + boundKb + kSanitizerKb);
    // Back near the start: within 1 MB.
    EXPECT_LE(memory.after, memory.before + 1024 + kSanitizerKb);
    ASSERT_FALSE(bot.WaitForExit(milliseconds(0)).has_value());
  }

  BotProcess bot;
  std::unique_ptr<FaultServer> server_;
  std::unique_ptr<ServerConnection> connection;
  Memory memory;
};

// Addresses listed in e2e/e2e_support.h.
TEST_F(FloodTest, JoinsAndLeavesOfAnEmptyChannel) {
  Start("127.0.0.110", "");
  // Each pair makes the bot greet ("Yo!") and ask to rejoin, lines that
  // wait unchanged in the queue and so are queued once.
  std::string pairs;
  for (int i = 0; i < 1000; ++i) {
    pairs += "1002 JOIN Stranger 0000 [CHAT]\r\n1003 LEAVE Stranger 0000\r\n";
  }
  Flood(seconds(30), [&] { return pairs; });
  Settle("joins and leaves are over");
  ExpectBounded(4 * 1024);
  EXPECT_LE(CountOccurrences(bot.Log(), "\r\n"), 60u);
}

TEST_F(FloodTest, AMastersBurstOfOneCommand) {
  Start("127.0.0.111", "1001 USER Owner 0000 [CHAT]\r\n");
  ASSERT_TRUE(
      connection->Send("1004 WHISPER Owner 0000 \"validate letmein\"\r\n"));
  ASSERT_TRUE(connection->ReadUntil("Authentication Accepted.", kPromptly));
  std::string wheres;
  for (int i = 0; i < 1000; ++i)
    wheres += "1004 WHISPER Owner 0000 \"where\"\r\n";
  Flood(seconds(30), [&] { return wheres; });
  Settle("the burst is over");
  ExpectBounded(4 * 1024);
  EXPECT_LE(CountOccurrences(bot.Log(), "\r\n"), 120u);
}

TEST_F(FloodTest, AMillionNewNamesLeaveTheMemoryFlatPastTheLimit) {
  Start("127.0.0.112", "");
  int next = 0;
  auto whispers = [&] {
    std::string chunk;
    for (int i = 0; i < 1000; ++i, ++next) {
      chunk += "1004 WHISPER n" + std::to_string(next) + " 0000 \"hello\"\r\n";
    }
    return chunk;
  };
  // Past the default limit of 100,000 names the seen list stays as large.
  while (next < 200'000) ASSERT_TRUE(connection->Send(whispers()));
  Settle("200,000 names");
  const long atTwoHundredThousand = memory.after;
  while (next < 1'000'000) ASSERT_TRUE(connection->Send(whispers()));
  Settle("1,000,000 names");
  std::printf("[flood] RSS %ld kB at 200,000 names, %ld kB at 1,000,000\n",
              atTwoHundredThousand, memory.after);
  EXPECT_LE(memory.after, atTwoHundredThousand + 2048);
  ASSERT_FALSE(bot.WaitForExit(milliseconds(0)).has_value());
}

TEST_F(FloodTest, GuessesAreLoggedAHandfulAndTheGuesserStaysLockedOut) {
  Start("127.0.0.113", "");
  std::string guesses;
  for (int i = 0; i < 1000; ++i) {
    guesses += "1004 WHISPER Mallory 0000 \"validate guess" +
               std::to_string(i) + "\"\r\n";
  }
  Flood(seconds(10), [&] { return guesses; });
  // The right password now, from the guesser and from somebody else.
  ASSERT_TRUE(
      connection->Send("1004 WHISPER Mallory 0000 \"validate letmein\"\r\n"
                       "1004 WHISPER Owner 0000 \"validate letmein\"\r\n"));
  ASSERT_TRUE(
      connection->ReadUntil("/w Owner Authentication Accepted.", kPromptly));
  Settle("the guesses are over");
  EXPECT_EQ(CountOccurrences(connection->received(), "/w Mallory "), 0u);
  const std::string log = bot.Log();
  EXPECT_LE(CountOccurrences(log, "Validation request by Mallory rejected"),
            3u);
  EXPECT_LE(CountOccurrences(log, "\r\n"), 20u) << Printable(log);
  ExpectBounded(4 * 1024);
}

TEST_F(FloodTest, AShitlistedNameJoiningAndLeavingCostsTheLogAFewLines) {
  Start("127.0.0.126", "", "", "Owner 100\nLamer 0\n");
  // Operator rights, so that every join of the shitlisted name is met
  // with a ban (which the fake server never carries out).
  ASSERT_TRUE(connection->Send("1009 USER Robo 0002\r\n"));
  const size_t logBefore = bot.Log().size();
  std::string pairs;
  for (int i = 0; i < 1000; ++i) {
    pairs += "1002 JOIN Lamer 0000 [CHAT]\r\n1003 LEAVE Lamer 0000\r\n";
  }
  Flood(seconds(30), [&] { return pairs; });
  Settle("the shitlisted joins are over");
  ExpectBounded(4 * 1024);
  const std::string log = bot.Log();
  // A burst of 10, one every 20 seconds after it, and a count a minute.
  EXPECT_LE(CountOccurrences(log, "Lamer Is on the shitlist ."), 12u);
  EXPECT_LE(log.size() - logBefore, 8u * 1024) << Printable(log);
}

TEST_F(FloodTest, AMillionNamesThatValidateLeaveTheMemoryFlat) {
  Start("127.0.0.127", "");
  int next = 0;
  auto validations = [&] {
    std::string chunk;
    for (int i = 0; i < 1000; ++i, ++next) {
      chunk += "1004 WHISPER v" + std::to_string(next) +
               " 0000 \"validate letmein\"\r\n";
    }
    return chunk;
  };
  // Validated users leave the seen list past its limit like anybody else.
  while (next < 200'000) ASSERT_TRUE(connection->Send(validations()));
  Settle("200,000 validations");
  const long atTwoHundredThousand = memory.after;
  while (next < 1'000'000) ASSERT_TRUE(connection->Send(validations()));
  Settle("1,000,000 validations");
  std::printf(
      "[flood] RSS %ld kB at 200,000 validations, %ld kB at "
      "1,000,000\n",
      atTwoHundredThousand, memory.after);
  EXPECT_LE(memory.after, atTwoHundredThousand + 2048);
  // The log holds a few of the commands and counts of the rest.
  EXPECT_LE(CountOccurrences(bot.Log(), "\r\n"), 400u);
  ASSERT_FALSE(bot.WaitForExit(milliseconds(0)).has_value());
}

// The sum of the numbers that begin the lines ending in `text`.
long SumOfCounts(const std::string& log, std::string_view text) {
  long sum = 0;
  for (size_t at = log.find(text); at != std::string::npos;
       at = log.find(text, at + 1)) {
    size_t digits = at;
    while (digits > 0 &&
           std::isdigit(static_cast<unsigned char>(log[digits - 1]))) {
      --digits;
    }
    sum += std::stol(log.substr(digits, at - digits));
  }
  return sum;
}

std::string Whisper(const std::string& name, const std::string& text) {
  return "1004 WHISPER " + name + " 0000 \"" + text + "\"\r\n";
}

// 4097 names (one more than the guard once kept) take turns at guessing,
// three guesses at a time, for ten seconds. Between them they get a handful of
// wrong passwords examined: none of them is ever locked out, and the right
// passwords mixed in from names nobody vouches for ("Boss*" matches them at
// level 100) are refused unread. A locked-out name stays refused; a master who
// validated before the flood and one listed by name validate during it, and one
// who never validated does once it has been quiet for a minute. The log
// accounts for every request: each refused one is a line or counted.
TEST_F(FloodTest, NamesTakingTurnsGetAHandfulOfGuessesExamined) {
  Start("127.0.0.118", "", "", "Owner 100\nBoss* 100\n");
  long requests = 0;
  long accepted = 0;
  ASSERT_TRUE(connection->Send(Whisper("BossAnn", "validate letmein")));
  ++requests;
  ++accepted;
  ASSERT_TRUE(
      connection->ReadUntil("/w BossAnn Authentication Accepted.", kPromptly));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(connection->Send(Whisper("Mallory", "validate guess")));
    ++requests;
  }
  ASSERT_TRUE(bot.WaitForLog(
      "Ignoring validation requests by Mallory for 10 minutes", kPromptly));
  // Three guesses a name in each round, which lock out every name whose
  // guesses are examined. The right passwords come well after the first
  // few guesses of each round, so that none of them is among the first
  // examined.
  // In the first round only, right passwords among the guesses: from new
  // names (refused), from Mallory (locked out) and from two masters, who are
  // answered. Every answer waits its turn on the wire, so the masters
  // validate a few times, not in every round.
  std::string turn;
  std::string firstTurn;
  long turnRequests = 0;
  long firstTurnRequests = 0;
  long firstTurnAccepted = 0;
  for (int n = 0; n < 4097; ++n) {
    for (int i = 0; i < 3; ++i) {
      const std::string guess = Whisper("G" + std::to_string(n),
                                        "validate guess" + std::to_string(i));
      turn += guess;
      firstTurn += guess;
      ++turnRequests;
      ++firstTurnRequests;
    }
    if (n % 512 == 100) {
      firstTurn += Whisper("BossBen" + std::to_string(n), "validate letmein") +
                   Whisper("Mallory", "validate letmein") +
                   Whisper("BossAnn", "validate letmein") +
                   Whisper("Owner", "validate letmein");
      firstTurnRequests += 4;
      firstTurnAccepted += 2;
    }
  }
  bool first = true;
  Flood(seconds(10), [&] {
    if (first) {
      first = false;
      requests += firstTurnRequests;
      accepted += firstTurnAccepted;
      return firstTurn;
    }
    requests += turnRequests;
    return turn;
  });
  Settle("the turns are over");
  const auto quietSince = std::chrono::steady_clock::now();
  // Mallory's lock-out outlasts the flood: refused at once, and still a
  // minute on, when every examined guess is a minute old and a master who
  // never validated is examined again.
  ASSERT_TRUE(connection->Send(Whisper("Mallory", "validate letmein")));
  ++requests;
  std::this_thread::sleep_until(quietSince + seconds(61));
  ASSERT_TRUE(connection->Send(Whisper("Mallory", "validate letmein") +
                               Whisper("BossCarl", "validate letmein")));
  requests += 2;
  ++accepted;
  ASSERT_TRUE(
      connection->ReadUntil("/w BossCarl Authentication Accepted.", kPromptly))
      << Printable(bot.Log());
  ASSERT_TRUE(bot.WaitForLog("further rejected validation requests not logged",
                             kPromptly));
  const std::string log = bot.Log();
  const std::string& sent = connection->received();
  EXPECT_EQ(
      static_cast<long>(CountOccurrences(log, "Validation request by ")) +
          SumOfCounts(log, " further rejected validation requests not logged"),
      requests - accepted)
      << Printable(log);
  // Three wrong passwords examined lock a name out: only Mallory's were.
  EXPECT_EQ(static_cast<long>(
                CountOccurrences(log, "Ignoring validation requests by ")) +
                SumOfCounts(log, " further validation lock-outs not logged"),
            1)
      << Printable(log);
  EXPECT_EQ(CountOccurrences(sent, "/w Mallory "), 0u);
  EXPECT_EQ(CountOccurrences(sent, "/w BossBen"), 0u);
  EXPECT_EQ(CountOccurrences(sent, "/w G"), 0u);
  EXPECT_GE(CountOccurrences(sent, "/w BossAnn Authentication Accepted."), 2u);
  EXPECT_GE(CountOccurrences(sent, "/w Owner Authentication Accepted."), 1u);
  EXPECT_LE(CountOccurrences(log, "\r\n"), 30u) << Printable(log);
  std::printf("[flood] %ld validate requests, %ld accepted\n", requests,
              accepted);
}

}  // namespace
}  // namespace vex::fault
