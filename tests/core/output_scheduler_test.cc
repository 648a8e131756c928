#include "core/output_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/waiting_lines.h"

namespace vex {
namespace {

constexpr int64_t kStart = 1000;

// One offer of a line at a moment.
struct Offer {
  int64_t at;  // seconds after kStart
  LineClass lineClass;
  const char* line;
  uint64_t answer = 0;
};

// What leaves when, with the scheduler asked once a second as the receive
// loop does: "second line" per line that left.
std::vector<std::string> Play(OutputScheduler& output,
                              const std::vector<Offer>& offers, int seconds) {
  std::vector<std::string> wire;
  size_t next = 0;
  for (int64_t second = 0; second <= seconds; ++second) {
    const int64_t now = kStart + second;
    for (; next < offers.size() && offers[next].at == second; ++next) {
      std::string line = offers[next].line;
      const OutputScheduler::Offered offered = output.Offer(
          line, {offers[next].lineClass, false, offers[next].answer},
          std::string::npos, true, now);
      if (offered.outcome == OutputScheduler::Outcome::kSendNow) {
        wire.push_back(std::to_string(second) + " " + line);
      }
    }
    WaitingLine left;
    while (output.Next(now, &left)) {
      wire.push_back(std::to_string(second) + " " + left.bytes);
    }
  }
  return wire;
}

using Wire = std::vector<std::string>;
constexpr LineClass kCommand = LineClass::kCommand;
constexpr LineClass kModeration = LineClass::kModeration;
constexpr LineClass kUnvalidated = LineClass::kUnvalidated;
constexpr LineClass kTalk = LineClass::kTalk;

TEST(OutputSchedulerTest, TheFirstClassLeavesFirstAndEachClassInTurn) {
  struct Case {
    const char* what;
    std::vector<Offer> offers;
    int seconds;
    Wire wire;
  };
  const Case kCases[] = {
      {"two at once, then one every two seconds, in order",
       {{0, kTalk, "a"}, {0, kTalk, "b"}, {0, kTalk, "c"}, {0, kTalk, "d"}},
       6,
       {"0 a", "0 b", "2 c", "4 d"}},
      {"one line waiting: the timing of plain pacing",
       {{0, kTalk, "a"}, {0, kTalk, "b"}, {0, kCommand, "c"}, {3, kTalk, "d"}},
       6,
       {"0 a", "0 b", "2 c", "4 d"}},
      {"a command overtakes the small talk that waits",
       {{0, kTalk, "a"},
        {0, kTalk, "b"},
        {0, kTalk, "c"},
        {0, kTalk, "d"},
        {1, kCommand, "/kick Bob"}},
       6,
       {"0 a", "0 b", "2 /kick Bob", "4 c", "6 d"}},
      {"a ban overtakes small talk, a command overtakes a ban",
       {{0, kTalk, "a"},
        {0, kTalk, "b"},
        {0, kTalk, "hi"},
        {0, kModeration, "/ban X"},
        {0, kUnvalidated, "help"},
        {0, kCommand, "/w Ann I am in channel Main"}},
       10,
       {"0 a", "0 b", "2 /w Ann I am in channel Main", "4 /ban X", "6 help",
        "8 hi"}},
      {"a ban goes between two lines of a listing, not before a new answer",
       {{0, kTalk, "a"},
        {0, kTalk, "b"},
        {0, kCommand, "list 1", 5},
        {0, kCommand, "list 2", 5},
        {0, kCommand, "list 3", 5},
        {0, kModeration, "/ban X"},
        {0, kModeration, "/ban Y"},
        {0, kModeration, "/ban Z"},
        {3, kCommand, "where", 6}},
       16,
       {"0 a", "0 b", "2 list 1", "4 /ban X", "6 list 2", "8 /ban Y",
        "10 list 3", "12 where", "14 /ban Z"}},
      {"within a class, first in, first out",
       {{0, kTalk, "a"},
        {0, kTalk, "b"},
        {0, kCommand, "1"},
        {1, kCommand, "2"},
        {1, kCommand, "3"}},
       6,
       {"0 a", "0 b", "2 1", "4 2", "6 3"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    OutputScheduler output;
    EXPECT_EQ(Play(output, c.offers, c.seconds), c.wire);
  }
}

TEST(OutputSchedulerTest, ACommandWaitsOnlyForEarlierCommands) {
  // However much small talk and how many bans wait, a validated user's
  // line is the next to leave once pacing lets any line leave.
  OutputScheduler output;
  testing::QueueLines(output, 200, kStart, "small talk\r\n", kTalk);
  testing::QueueLines(output, 900, kStart, "/ban lamer\r\n", kModeration);
  testing::QueueLines(output, 2, kStart, "/w Ann earlier\r\n", kCommand);
  std::string line = "/w Ann I am in channel Main\r\n";
  output.Offer(line, {kCommand}, std::string::npos, true, kStart);
  std::vector<std::string> left;
  WaitingLine next;
  for (int64_t now = kStart; left.size() < 4; ++now) {
    while (output.Next(now, &next)) left.push_back(next.bytes);
  }
  EXPECT_EQ(left, (Wire{"/w Ann earlier\r\n", "/w Ann earlier\r\n",
                        "/w Ann I am in channel Main\r\n", "/ban lamer\r\n"}));
}

TEST(OutputSchedulerTest, SmallTalkMakesRoomFirstAndCommandsLast) {
  OutputScheduler output;
  const size_t kMax = OutputScheduler::kMaxLines;
  testing::QueueLines(output, kMax / 2, kStart, "talk\r\n", kTalk);
  testing::QueueLines(output, kMax / 2, kStart, "help\r\n", kUnvalidated);
  ASSERT_EQ(output.Waiting(), static_cast<int>(kMax));
  // Talk gives way to answers to the unvalidated, both to commands.
  testing::QueueLines(output, kMax / 2, kStart, "/w Ann a\r\n", kCommand);
  EXPECT_EQ(testing::WaitingBytes(output).find("talk"), std::string::npos);
  EXPECT_EQ(output.TakeDropped(), static_cast<long long>(kMax / 2));
  testing::QueueLines(output, 10, kStart, "/w Ann b\r\n", kCommand);
  EXPECT_EQ(output.Waiting(), static_cast<int>(kMax));
  EXPECT_EQ(output.TakeDropped(), 10);
  // Answers to the unvalidated go next; once only commands wait, nothing
  // makes room: a new command is dropped, never a waiting one, and so is
  // new small talk.
  testing::QueueLines(output, kMax, kStart, "/w Ann c\r\n", kCommand);
  EXPECT_EQ(output.TakeDropped(), static_cast<long long>(kMax));
  std::string talk = "hi\r\n";
  EXPECT_EQ(
      output.Offer(talk, {kTalk}, std::string::npos, true, kStart).outcome,
      OutputScheduler::Outcome::kDropped);
  const std::string waiting = testing::WaitingBytes(output);
  EXPECT_EQ(waiting.find("help"), std::string::npos);
  size_t first = 0;
  for (size_t at = waiting.find("/w Ann a"); at != std::string::npos;
       at = waiting.find("/w Ann a", at + 1)) {
    ++first;
  }
  EXPECT_EQ(first, kMax / 2);
  EXPECT_EQ(output.Waiting(), static_cast<int>(kMax));
  // Bans wait apart from them all.
  testing::QueueLines(output, 5, kStart, "/ban lamer\r\n", kModeration);
  EXPECT_EQ(output.Waiting(), static_cast<int>(kMax) + 5);
}

TEST(OutputSchedulerTest, AThousandBansWaitAndTheRestAreCounted) {
  OutputScheduler output;
  for (int i = 0; i < 1500; ++i) {
    testing::QueueLines(output, 1, kStart,
                        "/ban lamer" + std::to_string(i) + "\r\n", kModeration);
  }
  EXPECT_EQ(output.Waiting(),
            static_cast<int>(OutputScheduler::kMaxModerationLines));
  EXPECT_GE(OutputScheduler::kMaxModerationLines, 1000u);
  EXPECT_EQ(
      output.TakeDroppedModeration(),
      1500 - static_cast<long long>(OutputScheduler::kMaxModerationLines));
  EXPECT_EQ(output.TakeDropped(), 0);
  // The first ones wait, in order.
  WaitingLine first;
  output.SetPacingClock(0);
  ASSERT_TRUE(output.Next(kStart, &first));
  EXPECT_EQ(first.bytes, "/ban lamer0\r\n");
}

TEST(OutputSchedulerTest, AnAnswerThatCannotWaitWholeDoesNotWaitAtAll) {
  OutputScheduler output;
  const size_t kMax = OutputScheduler::kMaxLines;
  testing::QueueLines(output, kMax - 2, kStart, "/w Ann x\r\n", kCommand);
  // A listing of five lines finds room for two.
  output.SetPacingClock(kStart + 4);
  for (const char* text : {"list:", "a 1", "b 2", "c 3", "End."}) {
    std::string line = std::string("/w Bob ") + text + "\r\n";
    output.Offer(line, {kCommand, false, 7}, std::string::npos, true, kStart);
  }
  EXPECT_EQ(testing::WaitingBytes(output).find("/w Bob"), std::string::npos);
  EXPECT_EQ(output.Waiting(), static_cast<int>(kMax - 2));
  EXPECT_EQ(output.TakeDropped(), 5);
  // The next answer has the room again.
  std::string line = "/w Bob where\r\n";
  EXPECT_EQ(
      output.Offer(line, {kCommand, false, 8}, std::string::npos, true, kStart)
          .outcome,
      OutputScheduler::Outcome::kQueued);
}

TEST(OutputSchedulerTest, TheQuotaCutsAndHoldsBackAsPacingDoes) {
  OutputScheduler output;
  output.SetQuota(ServerQuota{4, 5, 40, 160});
  EXPECT_EQ(output.LongestText("/w Ann hello"), 160u);
  // A line of 200 characters is cut to 160 and weighs 4 units: the next
  // waits for the quota's window, not just for pacing.
  std::string longLine = std::string(200, 'x') + "\r\n";
  EXPECT_EQ(output.Offer(longLine, {kCommand}, std::string::npos, true, kStart)
                .outcome,
            OutputScheduler::Outcome::kSendNow);
  EXPECT_EQ(longLine, std::string(160, 'x') + "\r\n");
  std::string next = "/w Ann next\r\n";
  EXPECT_EQ(
      output.Offer(next, {kCommand}, std::string::npos, true, kStart).outcome,
      OutputScheduler::Outcome::kQueued);
  WaitingLine left;
  // The server counts whole seconds: the units are free again a second
  // after the window.
  for (int64_t now = kStart; now <= kStart + 5; ++now) {
    EXPECT_FALSE(output.Next(now, &left)) << now - kStart;
  }
  EXPECT_TRUE(output.Next(kStart + 6, &left));
  // Without a quota the longest line is what fits 255 bytes with CR LF.
  EXPECT_EQ(OutputScheduler().LongestText("/w Ann hello"), 253u);
}

}  // namespace
}  // namespace vex
