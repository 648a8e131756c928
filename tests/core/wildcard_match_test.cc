#include "core/wildcard_match.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <random>

namespace vex {

namespace {

struct MatchCase {
  const char* pattern;
  const char* text;
  int score;
};

void ExpectScores(const MatchCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const MatchCase& c = cases[i];
    EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.score)
        << "pattern \"" << (c.pattern ? c.pattern : "(null)") << "\" text \""
        << (c.text ? c.text : "(null)") << "\"";
  }
}

// The score is 1 plus the literally matched pattern characters (escapes once,
// each '~' run by its length); wildcards add nothing.
TEST(WildcardMatchTest, ScoresDocumentedExamples) {
  const MatchCase kCases[] = {
      {"hi", "hi", 3},
      {"hi", "HI", 3},
      {"hi", "hii", 4},
      {"hi", "hi!", 0},
      {"hi", "h", 0},
      {"hi~*", "hi", 0},
      {"hi~*", "hi there", 4},
      {"hi~*", "hi   there", 4},
      {"hi,*", "hi,", 4},
      {"good~night", "goodnight", 0},
      {"good~night", "good  night", 11},
      {"~~", " ", 0},
      {"~~", "  ", 3},
      {"a~ b", "a  b", 5},
      {"*~how~are~you*", "how are you", 0},
      {"*~how~are~you*", "so how are you", 13},
      {"*kiss*~me*", "would you kiss me please", 8},
      {"*~eat~me*", "eat me", 0},
      {"eat~me*", "eat me", 7},
      {"*~later", "see you later", 7},
      {"a%b", "axxb", 3},
      {"a%b", "ax b", 0},
      {"a%", "abc", 2},
      {"%", "a c", 0},
      {"a?c", "abc", 3},
      {"a?c", "ac", 0},
      {"?", "ab", 0},
      {"ab?", "abcbb", 4},
      {"a\\*", "a*", 3},
      {"a\\*", "ab", 0},
      {"*", "anything", 1},
      {"abc*?", "abcdef", 4},
      {"*abc", "xabc", 4},
      {"*abc", "xabcc", 5},
      {"*b", "abab", 2},
      {"a*b*c", "abcabc", 4},
      {"x%y%z", "xaybz", 4},
      {"x%*y", "xa by", 3},
      {"", "abc", 0},
      {"abc", "", 0},
  };
  ExpectScores(kCases, std::size(kCases));
}

TEST(WildcardMatchTest, HandlesEdgeCases) {
  const MatchCase kCases[] = {
      // Only A-Z fold; "\xC1" is 'A' plus 0x80 and must not meet "\xE1".
      {"SUP", "sup", 4},
      {"SUP", "Sup", 4},
      {"caf\xC9", "CAF\xC9", 5},
      {"caf\xC9", "caf\xE9", 0},
      {"\xC1", "\xE1", 0},
      {"\xE1", "\xC1", 0},
      // The last literal may repeat at the end of the text.
      {"sup", "supp", 5},
      {"hi", "hit", 0},
      {"abc*??", "abcdef", 4},
      {"a\\*", "a**", 4},
      // A trailing backslash quotes the terminating NUL and matches nothing.
      {"a\\", "a", 0},
      {"a\\", "ab", 0},
      {"a%", "ab cd", 0},
      {"%", "abc", 1},
      {"a~b", "a b", 4},
      {"a~b", "a   b", 4},
      {"a~b", "ab", 0},
      {"a~b", "a\tb", 0},
      {"*", "x", 1},
      {"*", " ", 1},
      {"*", "", 0},
      {nullptr, "a", 0},
      {"a", nullptr, 0},
      {nullptr, nullptr, 0},
  };
  ExpectScores(kCases, std::size(kCases));
}

// Exact-size heap copies, so the address sanitizer reports any read before
// the first byte or past the terminating NUL.
std::unique_ptr<char[]> RandomString(std::mt19937& rng, size_t max_length) {
  static constexpr char kAlphabet[] = {'a',    'A',    'b',    '*',   '?',
                                       '%',    '~',    '\\',   ' ',   '\t',
                                       '\x80', '\xC1', '\xE1', '\xFF'};
  const size_t length =
      std::uniform_int_distribution<size_t>(0, max_length)(rng);
  auto s = std::make_unique<char[]>(length + 1);
  std::uniform_int_distribution<size_t> pick(0, std::size(kAlphabet) - 1);
  for (size_t i = 0; i < length; ++i) s[i] = kAlphabet[pick(rng)];
  s[length] = '\0';
  return s;
}

// Access patterns must cover the whole name: the repeated-last-letter rule
// of small talk would let "Owner" also name "Ownerr". Everything else, the
// scores included, is the same match.
TEST(WildcardMatchTest, WholeMatchDropsOnlyTheRepeatedLastLiteral) {
  const MatchCase cases[] = {
      {"Owner", "owner", 6},  {"Owner", "Ownerr", 0},
      {"hi", "hii", 0},       {"ab?", "abc", 3},
      {"ab?", "abcbb", 0},    {"a\\*", "a*", 3},
      {"a\\*", "a**", 0},     {"*lamer*", "xLamerx", 6},
      {"abc*?", "abcdef", 4}, {"*b", "abab", 2},
      {"Bot??", "Bot12", 4},  {"Bot??", "Bot123", 0},
      {"*bob", "bobxbob", 4}, {"", "a", 0},
      {"a", "", 0},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(WildcardMatchWhole(c.pattern, c.text), c.score)
        << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
  }
  EXPECT_EQ(WildcardMatchWhole(nullptr, "a"), 0);
  EXPECT_EQ(WildcardMatchWhole("a", nullptr), 0);
}

TEST(WildcardMatchTest, RandomInputsStayInBounds) {
  std::mt19937 rng(20240601);
  for (int i = 0; i < 5000; ++i) {
    const auto pattern = RandomString(rng, 12);
    const auto text = RandomString(rng, 24);
    EXPECT_GE(WildcardMatch(pattern.get(), text.get()), 0)
        << "pattern \"" << pattern.get() << "\" text \"" << text.get() << "\"";
  }
}

}  // namespace

}  // namespace vex
