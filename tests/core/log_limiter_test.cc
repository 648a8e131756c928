#include "core/log_limiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vex {
namespace {

// Offers `lines` lines of `kind` at `now`; how many may be written.
int Offer(LogLimiter& limiter, LogKind kind, int lines, int64_t now,
          std::vector<std::string>* counts) {
  int admitted = 0;
  for (int i = 0; i < lines; ++i) {
    if (limiter.Admit(kind, now, counts)) ++admitted;
  }
  return admitted;
}

TEST(LogLimiterTest, ABurstThenAFewAMinuteThenTheCount) {
  LogLimiter limiter;
  std::vector<std::string> counts;
  EXPECT_EQ(Offer(limiter, LogKind::kInfo, 25, 1000, &counts), 10);
  EXPECT_TRUE(limiter.HasLeftOut());
  // One line comes back every 20 seconds.
  EXPECT_EQ(Offer(limiter, LogKind::kInfo, 5, 1019, &counts), 0);
  EXPECT_EQ(Offer(limiter, LogKind::kInfo, 5, 1020, &counts), 1);
  EXPECT_EQ(Offer(limiter, LogKind::kInfo, 5, 1059, &counts), 1);
  EXPECT_TRUE(counts.empty());
  // The count of the minute since the first line left out, once it is
  // over; what is left out after that is the next minute's.
  limiter.TakeCounts(1059, &counts);
  EXPECT_TRUE(counts.empty());
  limiter.TakeCounts(1060, &counts);
  EXPECT_EQ(counts, std::vector<std::string>{
                        "28 more INFO lines in the last minute were not "
                        "logged."});
  EXPECT_FALSE(limiter.HasLeftOut());
  counts.clear();
  limiter.TakeCounts(2000, &counts);
  EXPECT_TRUE(counts.empty());
  // A long quiet fills the allowance again, but no further than the burst.
  EXPECT_EQ(Offer(limiter, LogKind::kInfo, 25, 100000, &counts), 10);
}

TEST(LogLimiterTest, KindsHaveTheirOwnAllowanceAndShareOneMore) {
  LogLimiter limiter;
  std::vector<std::string> counts;
  // Three kinds fill the shared burst of 30 between them...
  EXPECT_EQ(Offer(limiter, LogKind::kShitlistedJoin, 20, 0, &counts), 10);
  EXPECT_EQ(Offer(limiter, LogKind::kError, 20, 0, &counts), 10);
  EXPECT_EQ(Offer(limiter, LogKind::kInfo, 20, 0, &counts), 10);
  // ...so a fourth kind waits, though its own allowance is untouched.
  EXPECT_EQ(Offer(limiter, LogKind::kBroadcast, 1, 0, &counts), 0);
  // The shared allowance comes back one line every 6 seconds.
  EXPECT_EQ(Offer(limiter, LogKind::kBroadcast, 3, 5, &counts), 0);
  EXPECT_EQ(Offer(limiter, LogKind::kBroadcast, 3, 6, &counts), 1);
  // Commands draw on their own: 30 at once, then one every 10 seconds.
  EXPECT_EQ(Offer(limiter, LogKind::kCommand, 40, 10, &counts), 30);
  EXPECT_EQ(Offer(limiter, LogKind::kCommand, 40, 19, &counts), 0);
  EXPECT_EQ(Offer(limiter, LogKind::kCommand, 40, 20, &counts), 1);
  // One count per kind, in a fixed order, each for its own minute.
  limiter.TakeCounts(70, &counts);
  EXPECT_EQ(counts,
            (std::vector<std::string>{
                "89 more commands in the last minute were not logged.",
                "10 more joins of shitlisted users in the last minute were "
                "not logged.",
                "6 more BROADCAST lines in the last minute were not logged.",
                "10 more INFO lines in the last minute were not logged.",
                "10 more ERROR lines in the last minute were not logged.",
            }));
}

TEST(LogLimiterTest, ManyKindsLeftOutAtOnceShareTheRateOfTwo) {
  struct Case {
    int kinds;  // flooded at once, each with a line every second
    int each;   // lines of each kind written in ten minutes after the bursts
  };
  const LogKind kKinds[] = {LogKind::kInfo,           LogKind::kError,
                            LogKind::kBroadcast,      LogKind::kChannelFull,
                            LogKind::kChannelMissing, LogKind::kEmptyTalk};
  // One line every 20 seconds for up to two kinds; then the rate of two
  // shared, in steps.
  for (const Case c :
       {Case{1, 30}, Case{2, 30}, Case{3, 15}, Case{4, 15}, Case{6, 10}}) {
    SCOPED_TRACE(c.kinds);
    LogLimiter limiter;
    std::vector<std::string> counts;
    for (int k = 0; k < c.kinds; ++k) Offer(limiter, kKinds[k], 11, 0, &counts);
    std::vector<int> written(c.kinds, 0);
    for (int64_t now = 1; now <= 600; ++now) {
      for (int k = 0; k < c.kinds; ++k) {
        written[k] += Offer(limiter, kKinds[k], 1, now, &counts);
      }
    }
    for (int k = 0; k < c.kinds; ++k) EXPECT_EQ(written[k], c.each) << k;
  }
}

TEST(LogLimiterTest, ReportsOfDroppedLinesAreNotCountedTwice) {
  // Such a report carries the number of lines it covers: one refused is
  // simply made later, with a larger number.
  LogLimiter limiter;
  std::vector<std::string> counts;
  EXPECT_EQ(Offer(limiter, LogKind::kDroppedLines, 50, 0, &counts), 10);
  EXPECT_FALSE(limiter.HasLeftOut());
  limiter.TakeCounts(1000, &counts);
  EXPECT_TRUE(counts.empty());
}

}  // namespace
}  // namespace vex
