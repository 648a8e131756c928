#include "users/pattern_intersection.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/wildcard_match.h"
#include "support/pattern_intersection_oracle.h"

namespace vex {
namespace {

using ::vex::testing::AllNames;
using ::vex::testing::HasTwoPercentRunsInAStretch;

bool MatchesBoth(const std::string& a, const std::string& b,
                 const std::string& name) {
  return WildcardMatchWhole(a.c_str(), name.c_str()) != 0 &&
         WildcardMatchWhole(b.c_str(), name.c_str()) != 0;
}

struct IntersectionCase {
  const char* what;
  std::string a;
  std::string b;
  bool shared;
};

TEST(PatternIntersectionTest, Cases) {
  const IntersectionCase kCases[] = {
      // The holes that let a level-75 user shitlist a master listed only
      // through a pattern: each new pattern names that master.
      {"shitadd Owner over Own* at 1000", "Owner", "Own*", true},
      {"useradd Owner over Owner* at 1000", "Owner", "Owner*", true},
      {"A-Z fold", "OWNER", "owner", true},
      {"a pattern names whole names only", "Owner", "Ownerr", false},
      {"different fixed starts", "Bob*", "Owner*", false},
      {"different fixed ends", "*bob", "*ann", false},
      {"two stars meet in the middle", "a*", "*b", true},
      {"? needs exactly one", "a?c", "abbc", false},
      {"? takes a blank", "a?c", "a c", true},
      {"% takes no blank", "a%b", "a b", false},
      {"% takes non-blanks", "a%b", "a?b", true},
      {"~ needs a blank", "a~b", "ab", false},
      {"~ takes every blank, so nothing after it starts on one", "a~?b", "a  b",
       false},
      {"~ after blanks taken by ?", "a?~b", "a  b", true},
      {"~ run of two needs two", "a~ b", "a b", false},
      {"escaped star is a literal", "a\\*", "a*", true},
      {"escaped star is not a wildcard", "a\\*", "ab", false},
      {"a trailing backslash matches nothing", "a\\", "*", false},
      {"the empty pattern matches nothing", "", "*", false},
      {"bytes above 0x7F do not fold", "\xC4*", "\xE4*", false},
      {"only letters fold", "[*", "{*", false},
      {"127 characters fit a name", std::string(127, '?'), "*", true},
      {"128 characters do not", std::string(128, '?'), "*", false},
      {"a NUL ends a pattern", std::string("ab\0c", 4), "ab", true},
  };
  for (const IntersectionCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string witness = "stale";
    EXPECT_EQ(PatternsMayShareName(c.a, c.b, &witness), c.shared);
    EXPECT_EQ(PatternsMayShareName(c.b, c.a), c.shared);
    if (c.shared) {
      EXPECT_TRUE(MatchesBoth(c.a, c.b, witness)) << "[" << witness << "]";
      EXPECT_LE(witness.size(), 127u);
    } else {
      EXPECT_EQ(witness, "");
    }
  }
}

TEST(PatternIntersectionTest,
     ErrsTowardsSharedWhereTheMatcherRetriesOnePercent) {
  // The matcher keeps the first '%' at "a" and retries only the second, so
  // it rejects this name, though another split of the '%'s fits it.
  EXPECT_EQ(WildcardMatchWhole("%a?b%c", "axbxa bc"), 0);
  std::string witness = "stale";
  EXPECT_TRUE(PatternsMayShareName("%a?b%c", "axbxa bc", &witness));
  EXPECT_EQ(witness, "");
}

// Every pair of a set of patterns against every name of up to five bytes
// over an alphabet of both letter cases, a blank, the pattern characters
// and one byte that no pattern names ('x'):
//  - a name matching both means the answer is true (never a false "no");
//  - a true answer comes with a witness that matches both and is no longer
//    than the shortest such name, unless a pattern has two '%' runs in one
//    stretch (then it may come without one);
//  - the answer does not depend on the order of the patterns.
TEST(PatternIntersectionTest, AgreesWithBruteForceOverShortNames) {
  std::vector<std::string> patterns = {
      "a",    "A",    "B",     "ab",     "aB",  " ",    "a b",   "?",
      "??",   "a?",   "?b",    "*",      "a*",  "*a",   "*a*",   "a*b",
      "*b*a", "**",   "*%",    "%*",     "%",   "a%",   "%a",    "a%b",
      "%a%",  "%?%",  "a%?%b", "~",      "a~",  "~b",   "a~b",   "~~",
      "~ ",   "a~ b", "*~",    "~*",     "*~*", "?~",   "~?",    "a~?b",
      "%~",   "~%",   "a%~b",  "*a~b*",  "\\*", "\\?",  "\\%",   "\\~",
      "\\\\", "a\\",  "a\\*",  "*\\*",   "?*?", "*?*",  "a?*",   "*?b",
      "*\\?", "b*%a", "*%b",   "\\\\*?", "*a?", "%a*b", "a*%b?", "%%a",
  };
  // And random ones of up to five characters.
  std::mt19937 random(20240613);
  const std::string patternBytes = "aAbB *%~?\\";
  for (int i = 0; i < 60; ++i) {
    std::string pattern;
    for (size_t n = 1 + random() % 5; n > 0; --n) {
      pattern += patternBytes[random() % patternBytes.size()];
    }
    patterns.push_back(pattern);
  }

  constexpr size_t kLongest = 5;
  const std::vector<std::string> names = AllNames("aBx *%~?\\", kLongest);
  // Bit n of matches[p]: pattern p matches name n.
  const size_t words = (names.size() + 63) / 64;
  std::vector<std::vector<uint64_t>> matches(patterns.size());
  for (size_t p = 0; p < patterns.size(); ++p) {
    matches[p].assign(words, 0);
    for (size_t n = 0; n < names.size(); ++n) {
      if (WildcardMatchWhole(patterns[p].c_str(), names[n].c_str()) != 0) {
        matches[p][n / 64] |= uint64_t{1} << (n % 64);
      }
    }
  }

  int shared = 0;
  for (size_t i = 0; i < patterns.size(); ++i) {
    for (size_t j = i; j < patterns.size(); ++j) {
      const std::string& a = patterns[i];
      const std::string& b = patterns[j];
      SCOPED_TRACE("[" + a + "] and [" + b + "]");
      size_t shortest = 0;  // of the names matching both; 0: none
      for (size_t w = 0; w < words && shortest == 0; ++w) {
        if (const uint64_t both = matches[i][w] & matches[j][w]) {
          shortest = names[w * 64 + std::countr_zero(both)].size();
        }
      }
      std::string witness;
      const bool answer = PatternsMayShareName(a, b, &witness);
      ASSERT_EQ(PatternsMayShareName(b, a), answer);
      ASSERT_TRUE(answer || shortest == 0) << "a false no";
      if (!answer) continue;
      ++shared;
      if (witness.empty()) {
        ASSERT_TRUE(HasTwoPercentRunsInAStretch(a) ||
                    HasTwoPercentRunsInAStretch(b))
            << "no name given for patterns the answer is exact for";
        continue;
      }
      ASSERT_TRUE(MatchesBoth(a, b, witness)) << "[" << witness << "]";
      if (shortest != 0) {
        ASSERT_LE(witness.size(), shortest) << "[" << witness << "]";
      } else {
        ASSERT_GT(witness.size(), kLongest) << "[" << witness << "]";
      }
    }
  }
  // The set is not lopsided: it holds plenty of both answers.
  const int pairs =
      static_cast<int>(patterns.size() * (patterns.size() + 1) / 2);
  EXPECT_GT(shared, pairs / 10);
  EXPECT_LT(shared, pairs - pairs / 10);
}

}  // namespace
}  // namespace vex
