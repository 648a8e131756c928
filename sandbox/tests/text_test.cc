/*
 * Table-driven and direct checks of the text helpers: which names are accepted, how they compare,
 * and how lines are split, cleaned and escaped.
 */
#include "text.h"

#include <gtest/gtest.h>

#include <string>

namespace sandbox {
namespace {

using namespace std::string_literals;

struct NameCase {
  std::string name;
  bool valid;
};

class NameValidity : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameValidity, FollowsTheNameRules) {
  // The name is streamed because a failing case is otherwise known by its index.
  EXPECT_EQ(IsValidName(GetParam().name), GetParam().valid) << GetParam().name;
}

// The length limit is inclusive. The s suffix keeps the bytes after the NUL, which a plain literal
// would lose.
INSTANTIATE_TEST_SUITE_P(
    Table, NameValidity,
    ::testing::Values(NameCase{"Robo", true}, NameCase{"[vL]Ann-2_x.y", true},
                      NameCase{std::string(kMaxNameLength, 'a'), true},
                      NameCase{std::string(kMaxNameLength + 1, 'a'), false},
                      NameCase{"", false}, NameCase{"two words", false},
                      NameCase{"quo\"te", false}, NameCase{"Robo#2", false},
                      NameCase{"caf\xc3\xa9", false},
                      NameCase{"nul\0x"s, false}));

TEST(TextTest, NamesEqualFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(NamesEqual("Robo", "rOBO"));
  EXPECT_FALSE(NamesEqual("Robo", "Robo2"));
  // These brackets differ by 0x20, just as letter cases do, so folding by that bit alone would
  // fail here.
  EXPECT_FALSE(NamesEqual("[a]", "{a}"));
  EXPECT_FALSE(NamesEqual("\xc3\xa9", "\xc3\x89"));
}

TEST(TextTest, SplitWordSkipsBlanksAroundTheWord) {
  std::string_view rest;
  EXPECT_EQ(SplitWord("  Ann   hello  there ", &rest), "Ann");
  // Blanks after the first word go, but later ones stay, even at the end.
  EXPECT_EQ(rest, "hello  there ");
  EXPECT_EQ(SplitWord("alone", &rest), "alone");
  EXPECT_EQ(rest, "");
  EXPECT_EQ(SplitWord("   ", &rest), "");
}

TEST(TextTest, SanitizeAndEscaped) {
  // The tab becomes a blank; NUL, 0x1f and 0x7f vanish.
  EXPECT_EQ(Sanitize("a\0b\tc\x1f\x7f\xff"s), "ab c\xff");
  EXPECT_EQ(Escaped("a\\b\0\r\xff"s), "a\\\\b\\x00\\x0d\\xff");
}

TEST(TextTest, ChannelNamesMayHoldBlanksButNotQuotes) {
  EXPECT_TRUE(IsValidChannelName("Clan Vex"));
  EXPECT_FALSE(IsValidChannelName(" Main"));
  EXPECT_FALSE(IsValidChannelName("Ma\"in"));
  EXPECT_FALSE(IsValidChannelName(""));
  EXPECT_FALSE(IsValidChannelName(std::string(kMaxChannelNameLength + 1, 'c')));
}

}  // namespace
}  // namespace sandbox
