/*
 * Pins the reply generator to exact numbers, so that a change to its seed data, table handling or
 * scaling shows up at once. Each draw returns one word of the shuffle table, writes a new word in
 * its place and raises the draw count. RandomBelow consumes one such draw and scales the word to
 * the range asked for. Most tests use a generator of their own; the last one works on the shared
 * instance and has to reset it.
 */
#include "conversation/reply_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

namespace vex {
namespace {

constexpr uint32_t kTwoTo31 = 0x80000000u;

TEST(ReplyGeneratorTest, StartsFromFixedData) {
  const ReplyGenerator generator;
  EXPECT_EQ(generator.indexState, 872978);
  EXPECT_EQ(generator.highState, 518652);
  EXPECT_EQ(generator.lowState, 226543);
  EXPECT_EQ(generator.Draws(), 0u);

  const uint32_t kFirstWords[] = {1059301927, 556254465,  206610184, 1149150814,
                                  1073452261, 2079648074, 648659266, 569081795};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(generator.shuffleTable[i], kFirstWords[i]) << "position " << i;
  }
  // Every word must stay below 2^31, because scaling a larger one could give n or more.
  for (int i = 0; i < 97; ++i) {
    EXPECT_LT(generator.shuffleTable[i], kTwoTo31) << "position " << i;
  }
}

// Each draw hands out the word at one position and replaces only that word;
// the handed-out word is the initial one because no position repeats early.
TEST(ReplyGeneratorTest, FirstEightDrawsUseFixedPositions) {
  struct Draw {
    int position;
    uint32_t writtenBack;
  };
  const Draw kDraws[] = {
      {69, 1120609316}, {19, 1477285002}, {10, 1590520728}, {43, 270028278},
      {20, 111725011},  {38, 1404608440}, {1, 1406855979},  {5, 142387391},
  };
  // Never drawn from, so it keeps the start-up words to compare with.
  const ReplyGenerator initial;
  ReplyGenerator generator;
  uint64_t draws = 0;
  for (const Draw& draw : kDraws) {
    SCOPED_TRACE(testing::Message() << "draw " << draws + 1);
    // Patching one slot of this copy and comparing whole tables shows that the draw left every
    // other slot alone.
    ReplyGenerator before = generator;
    EXPECT_EQ(generator.NextRandom(), initial.shuffleTable[draw.position]);
    EXPECT_EQ(generator.Draws(), ++draws);
    before.shuffleTable[draw.position] = draw.writtenBack;
    EXPECT_TRUE(std::equal(std::begin(before.shuffleTable),
                           std::end(before.shuffleTable),
                           std::begin(generator.shuffleTable)));
  }
}

TEST(ReplyGeneratorTest, SeventhAndEighthDraws) {
  ReplyGenerator generator;
  for (int i = 0; i < 6; ++i) generator.NextRandom();
  EXPECT_EQ(generator.NextRandom(), 556254465u);
  EXPECT_EQ(generator.NextRandom(), 2079648074u);

  struct Case {
    int n;
    int seventh;
    int eighth;
  };
  // Both rows scale the same two words, 556254465 and 2079648074. For n = 4 these are about 0.26
  // and 0.97 of 2^31, which gives 1.04 and 3.87, cut to 1 and 3.
  for (const Case& c : {Case{4, 1, 3}, Case{7, 1, 6}}) {
    SCOPED_TRACE(testing::Message() << "n = " << c.n);
    ReplyGenerator fresh;
    for (int i = 0; i < 6; ++i) fresh.NextRandom();
    EXPECT_EQ(fresh.RandomBelow(c.n), c.seventh);
    EXPECT_EQ(fresh.RandomBelow(c.n), c.eighth);
  }
}

TEST(ReplyGeneratorTest, PositionHitAgainGivesTheWordMadeAtTheFirstHit) {
  ReplyGenerator generator;
  const uint32_t oldWord = generator.shuffleTable[69];
  EXPECT_EQ(generator.NextRandom(), oldWord);
  const uint32_t newWord = generator.shuffleTable[69];
  ASSERT_EQ(newWord, 1120609316u);

  // Position 69 comes round again on the sixteenth draw.
  for (int i = 2; i < 16; ++i) {
    generator.NextRandom();
    ASSERT_EQ(generator.shuffleTable[69], newWord) << "draw " << i;
  }
  EXPECT_EQ(generator.NextRandom(), newWord);
  EXPECT_NE(generator.shuffleTable[69], newWord);
}

TEST(ReplyGeneratorTest, RandomBelowStaysInRange) {
  struct Case {
    int n;
    uint32_t word;
    int expected;
  };
  // The largest word must still give n - 1, even for INT_MAX, where the product needs 64 bits. For
  // n = 2 the result changes from 0 to 1 exactly at 2^30.
  const Case kCases[] = {
      {1, kTwoTo31 - 1, 0},
      {4, kTwoTo31 - 1, 3},
      {7, kTwoTo31 - 1, 6},
      {INT_MAX, kTwoTo31 - 1, INT_MAX - 1},
      {7, 0, 0},
      {INT_MAX, 0, 0},
      {2, kTwoTo31 / 2 - 1, 0},
      {2, kTwoTo31 / 2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "n = " << c.n << ", word " << c.word);
    ReplyGenerator generator;
    // Whatever position the draw picks holds the planted word.
    std::fill(std::begin(generator.shuffleTable),
              std::end(generator.shuffleTable), c.word);
    EXPECT_EQ(generator.RandomBelow(c.n), c.expected);
  }
}

TEST(ReplyGeneratorTest, FreeRandomBelowDrawsFromTheSharedGenerator) {
  // Earlier tests in the same process may have drawn from the shared generator, and the values and
  // count below hold only from a fresh start.
  TheReplyGenerator() = ReplyGenerator();
  ASSERT_EQ(&TheReplyGenerator(), &TheReplyGenerator());
  for (int i = 0; i < 6; ++i) RandomBelow(4);
  EXPECT_EQ(RandomBelow(4), 1);
  EXPECT_EQ(RandomBelow(4), 3);
  EXPECT_EQ(TheReplyGenerator().Draws(), 8u);
  // Leaves a fresh generator for whichever test runs next.
  TheReplyGenerator() = ReplyGenerator();
}

}  // namespace
}  // namespace vex
