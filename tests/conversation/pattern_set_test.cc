// The pattern sets and the matcher's way over runs of blanks must give
// every answer the plain matcher gave: both are checked against it here on
// many generated patterns and texts.

#include "conversation/pattern_set.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "conversation/text_functions.h"
#include "core/wildcard_match.h"
#include "support/reference_wildcard_match.h"

namespace vex {
namespace {

using ::vex::testing::ReferenceWildcardMatch;

// Patterns and texts made of the characters that matter to the matcher:
// its wildcards, blanks, both cases of a few letters, a comma, and the
// words of the responders' patterns, so that matches are frequent.
class Maker {
 public:
  std::string Pattern() {
    static const char* const kPieces[] = {
        "*",  "*",  "~",   "?",    "%",    "\\",    " ",   "a",
        "B",  "me", "my",  "kiss", "fuck", ",",     "you", "hi",
        "Hi", "s",  "~me", "*~",   "a~b",  "kiss~", "~a~",
    };
    return Join(kPieces, std::size(kPieces), 1 + Below(7));
  }
  std::string Text() {
    static const char* const kPieces[] = {
        " ",   " ",  "   ",  "a",    "b",   "A",       "me",
        "ME",  "my", "kiss", "fuck", ",",   "you",     "hi",
        "his", "s",  "x",    "~",    "a b", "kiss me", " a ",
    };
    std::string text = Join(kPieces, std::size(kPieces), Below(12));
    if (Below(5) == 0) text += std::string(Below(40), ' ') + "me";
    return text;
  }
  size_t Below(size_t n) { return static_cast<size_t>(random_() % n); }

 private:
  std::string Join(const char* const* pieces, size_t count, size_t n) {
    std::string joined;
    for (size_t i = 0; i < n; ++i) joined += pieces[Below(count)];
    return joined;
  }
  std::mt19937 random_{1532};
};

TEST(WildcardMatchBlankRunTest, ScoresAgreeWithTheReferenceMatcher) {
  Maker maker;
  int matches = 0;
  int blankRuns = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::string pattern = maker.Pattern();
    const std::string text = maker.Text();
    const int expected =
        ReferenceWildcardMatch(pattern.c_str(), text.c_str(), /*whole=*/false);
    ASSERT_EQ(WildcardMatch(pattern.c_str(), text.c_str()), expected)
        << "[" << pattern << "] [" << text << "]";
    ASSERT_EQ(
        WildcardMatchWhole(pattern.c_str(), text.c_str()),
        ReferenceWildcardMatch(pattern.c_str(), text.c_str(), /*whole=*/true))
        << "[" << pattern << "] [" << text << "]";
    matches += expected != 0;
    blankRuns += pattern.find("*~") != std::string::npos &&
                 text.find("  ") != std::string::npos;
  }
  // Enough of both answers, and of the runs of blanks that the matcher now
  // skips through, for the comparison to mean something.
  EXPECT_GT(matches, 3000);
  EXPECT_LT(matches, 197000);
  EXPECT_GT(blankRuns, 10000);
}

TEST(PatternSetTest, StretchesAreWhatEveryMatchMustHoldInOrder) {
  struct Case {
    const char* pattern;
    std::vector<std::string> stretches;
  };
  const Case kCases[] = {
      {"*kiss*~me*", {"kiss", " me"}},
      {"*kiss*~my~ass*", {"kiss", " my ", "ass"}},
      {"hi~*", {"hi "}},
      {"hi", {"hi"}},
      {"*give*~me *fuck*", {"give", " me", "fuck"}},
      // A-Z fold; one '~' lends one blank, whatever stands behind it.
      {"Hug~~  ME", {"hug ", "me"}},
      // Single characters are no stretches; '?' and '%' end stretches.
      {"a*b?cd%ef", {"cd", "ef"}},
      // A quoted byte is left out.
      {"ab\\*cd", {"ab", "cd"}},
      {"ab\\", {"ab"}},
      {"*", {}},
      {"", {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PatternSet::Stretches(c.pattern), c.stretches) << c.pattern;
  }
}

TEST(PatternSetTest, FirstMatchAgreesWithTheMatcherPatternByPattern) {
  Maker maker;
  int matched = 0;
  for (int round = 0; round < 4000; ++round) {
    std::vector<std::string> patterns(1 + maker.Below(6));
    for (std::string& pattern : patterns) pattern = maker.Pattern();
    std::vector<const char*> pointers;
    for (const std::string& pattern : patterns) {
      pointers.push_back(pattern.c_str());
    }
    const PatternSet set(pointers);
    for (int i = 0; i < 25; ++i) {
      const std::string text = maker.Text();
      int expected = -1;
      for (size_t k = 0; k < patterns.size() && expected < 0; ++k) {
        if (WildcardMatch(patterns[k].c_str(), text.c_str()) != 0) {
          expected = static_cast<int>(k);
        }
      }
      ASSERT_EQ(set.FirstMatch(text.c_str()), expected) << "[" << text << "]";
      matched += expected >= 0;
    }
  }
  EXPECT_GT(matched, 5000);
}

// Patterns that the set answers from their prefix, their stretches or
// their blanks alone, and patterns just outside those forms, at the edges
// of their texts.
TEST(PatternSetTest, PlainFormsAgreeWithTheMatcher) {
  const char* const kPatterns[] = {
      "hi",  "Hi",    "hi,*",   "hi~*",          "hi~ ~*",       "hi~**",
      "hi~", "hi~*x", "a*",     "*who*are*you*", "*ab**cd*",     "*ab*c*",
      "*ab", "ab*c",  "hey ~*", "h?*",           "*who*are*you", "**",
      "a%*", "hi\\*", "*\\ab*", "*who*~you*"};
  const char* const kTexts[] = {"hi",
                                "hii",
                                "hiiI",
                                "hI",
                                "hih",
                                "hi,",
                                "hi ",
                                "hi  x",
                                "hi x",
                                "HI  ",
                                "hi   ",
                                "h",
                                "",
                                "a",
                                "ab",
                                "aab",
                                "abb",
                                "xabcd",
                                "abcd",
                                "ab cd",
                                "abc",
                                "who are you",
                                "who  are yo",
                                "WHO ARE YOU?",
                                "whoareyou",
                                "youarewho",
                                "hey  you",
                                "hey ",
                                "hi*",
                                "hi\\*",
                                "hihi",
                                "hi i",
                                "xab",
                                "you who are you"};
  for (const char* pattern : kPatterns) {
    const PatternSet set({pattern});
    for (const char* text : kTexts) {
      const int expected = WildcardMatch(pattern, text) != 0 ? 0 : -1;
      EXPECT_EQ(set.FirstMatch(text), expected)
          << "[" << pattern << "] [" << text << "]";
    }
  }
}

// A text read for a set is asked for ranges of it in any order, as the
// responders do group after group: every answer is the first match in the
// range, whatever was asked before.
TEST(PatternSetTest, RangesAskedInAnyOrderGiveTheFirstMatchInEach) {
  const std::vector<const char*> patterns = {
      "*kiss*~me*", "hi",      "*who*are*you*", "hi~*",  "*~later",
      "*you*",      "eat~my*", "*are*",         "bye,*", "*me*"};
  const PatternSet set(patterns);
  Maker maker;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = maker.Text();
    std::vector<int> matches;
    for (const char* pattern : patterns) {
      matches.push_back(WildcardMatch(pattern, text.c_str()) != 0);
    }
    const ScannedText scanned(text.c_str(), set);
    for (int ask = 0; ask < 8; ++ask) {
      const size_t begin = maker.Below(patterns.size() + 1);
      const size_t end = maker.Below(patterns.size() + 2);
      int expected = -1;
      for (size_t i = begin; i < end && i < patterns.size(); ++i) {
        if (matches[i]) {
          expected = static_cast<int>(i);
          break;
        }
      }
      ASSERT_EQ(set.FirstMatch(scanned, begin, end), expected)
          << "[" << text << "] " << begin << " to " << end;
    }
  }
}

// Needles asked together are found as FindText finds them, case counting,
// in the whole text or in a part of it that ends where the text ends: the
// part may cut an occurrence, and a text with capitals may hold a needle
// only folded.
TEST(PatternSetTest, NeedlesAreFoundAsFindTextFindsThem) {
  const std::vector<const char*> needles = {"you", " a", "me ",     "ME",
                                            "a",   "",   "kiss me", "s"};
  const PatternSet set({"*kiss*~me*", "hi"}, needles);
  Maker maker;
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = maker.Text();
    const ScannedText scanned(text.c_str(), set);
    const char* within = text.c_str() + maker.Below(text.size() + 1);
    const size_t begin = maker.Below(needles.size());
    const size_t end = begin + 1 + maker.Below(needles.size() - begin);
    bool expected = false;
    for (size_t k = begin; k < end; ++k) {
      expected = expected || FindText(within, needles[k]) != nullptr;
    }
    ASSERT_EQ(set.AnyFoundIn(scanned, set.Needles(begin, end), within),
              expected)
        << "[" << text << "] from " << within - text.c_str() << ", needles "
        << begin << " to " << end;
    found += expected;
  }
  EXPECT_GT(found, 2000);
  EXPECT_LT(found, 18000);
}

TEST(PatternSetTest, LongTextsAndNullAreAnsweredToo) {
  const PatternSet set({"*kiss*~me*", "*~later", "eat~my*"});
  const std::string far = std::string(600, 'x') + " kiss  me";
  EXPECT_EQ(set.FirstMatch(far.c_str()), 0);
  const std::string later = "kiss" + std::string(700, ' ') + "later";
  EXPECT_EQ(set.FirstMatch(later.c_str()), 1);
  EXPECT_EQ(set.FirstMatch("EAT  MY shorts"), 2);
  EXPECT_EQ(set.FirstMatch("me kiss"), -1);
  EXPECT_EQ(set.FirstMatch(""), -1);
  EXPECT_EQ(set.FirstMatch(nullptr), -1);
}

}  // namespace
}  // namespace vex
