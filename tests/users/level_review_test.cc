// The owner's check asks which lines of the user list a later line
// overrides, and whether anybody is left who can give every command.

#include "users/level_review.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_platform.h"
#include "users/user_list.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;

// The list as a file lists it, oldest line first.
struct Listed {
  // Not owned: the text must stay alive until Load() has added the line.
  const char* pattern;
  int32_t level;
};

class LevelReviewTest : public ::testing::Test {
 protected:
  // Adds the lines in file order, so a later line is the newer entry and takes precedence.
  // Clearing first keeps the cases of one test from affecting each other.
  void Load(const std::vector<Listed>& lines) {
    list.Clear();
    for (const Listed& line : lines) list.Add(line.pattern, 0, line.level);
  }
  const UserEntry& Entry(const char* pattern) {
    const UserEntry* entry = list.Find(pattern);
    EXPECT_NE(entry, nullptr) << pattern;
    return *entry;
  }

  FakePlatform clock;
  UserList list{clock};
};

TEST_F(LevelReviewTest, FindsTheLaterLineThatGivesAnotherLevel) {
  struct Case {
    const char* what;
    std::vector<Listed> lines;
    const char* asked;
    const char* winner;  // nullptr: not overridden
    // A name that both patterns match and that ends up with the winner's level. It is not checked
    // when nothing overrides the line.
    const char* example;
    // In these cases true for a plain name that is overridden, and false for a pattern, even where
    // the later one takes in all of it, as "*" does with "*lamer*".
    bool whole;
  };
  // An override needs a later line with another level and a shared name. "a*" at 75 and "*z" at 20
  // share "az", which gets 20. A later line lying within the earlier one is a wanted exception and
  // is not reported. With "ann*" at 75, "*" at 20 and "a*" at 75, each name "ann*" matches also
  // matches the newest line, so it is back at 75 and nothing is reported.
  const std::vector<Case> kCases = {
      {"a master, then everybody shitlisted",
       {{"Carol", 100}, {"*", 0}},
       "Carol",
       "*",
       "Carol",
       true},
      {"a master, then everybody at 20",
       {{"Carol", 100}, {"*", 20}},
       "Carol",
       "*",
       "Carol",
       true},
      {"letter case does not save the name",
       {{"Carol", 100}, {"car*", 0}},
       "Carol",
       "car*",
       "Carol",
       true},
      {"the later line gives the same level",
       {{"Carol", 100}, {"C*", 100}},
       "Carol",
       nullptr,
       "",
       false},
      {"an earlier broad line, a later exception",
       {{"*", 0}, {"Carol", 100}},
       "Carol",
       nullptr,
       "",
       false},
      {"the exception itself is not overridden",
       {{"*", 0}, {"Carol", 100}},
       "*",
       nullptr,
       "",
       false},
      {"a pattern, then a broader one",
       {{"*ann*", 75}, {"*", 20}},
       "*ann*",
       "*",
       "ann",
       false},
      {"patterns that share no name",
       {{"ann*", 75}, {"bob*", 20}},
       "ann*",
       nullptr,
       "",
       false},
      {"patterns that overlap in part",
       {{"a*", 75}, {"*z", 20}},
       "a*",
       "*z",
       "az",
       false},
      {"a later plain name within the pattern is an exception",
       {{"*ann*", 75}, {"Joann", 20}},
       "*ann*",
       nullptr,
       "",
       false},
      {"a later pattern within the earlier one is an exception",
       {{"*", 20}, {"*lamer*", 0}},
       "*",
       nullptr,
       "",
       false},
      {"a later pattern that takes in the earlier one",
       {{"*lamer*", 0}, {"*", 20}},
       "*lamer*",
       "*",
       "lamer",
       false},
      {"a still later line gives the names back",
       {{"ann*", 75}, {"*", 20}, {"a*", 75}},
       "ann*",
       nullptr,
       "",
       false},
      {"the newest line is the one named",
       {{"Carol", 100}, {"C*", 50}, {"*", 0}},
       "Carol",
       "*",
       "Carol",
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Load(c.lines);
    // Built after Load(), since it reviews the list it is given.
    LevelReview review(list);
    const auto found = review.OverrideOf(Entry(c.asked));
    if (c.winner == nullptr) {
      // The streamed name is read only when the check fails, that is, when there is a winner to
      // name.
      EXPECT_FALSE(found.has_value()) << found->winner->name;
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->winner->name, c.winner);
    EXPECT_EQ(found->example, c.example);
    EXPECT_EQ(found->whole, c.whole);
    // The example really gets the winner's level.
    EXPECT_EQ(list.LevelOf(found->example), found->winner->level);
  }
}

TEST_F(LevelReviewTest, TellsWhetherAnybodyCanGiveEveryCommand) {
  struct Case {
    const char* what;
    std::vector<Listed> lines;
    bool anybody;
  };
  // The level asked for is a minimum, so 150 passes. A master line counts only if some name keeps
  // its level: each name "Own*" matches also matches the later "O*" at 50, so nobody is left,
  // whereas "Bob*" shares no name with it.
  const std::vector<Case> kCases = {
      {"a master", {{"*lamer*", 0}, {"Owner", 100}}, true},
      {"nobody at 100", {{"*lamer*", 0}, {"Ann", 75}}, false},
      {"the master banned by a later line", {{"Carol", 100}, {"*", 0}}, false},
      {"the master lowered by a later line",
       {{"Carol", 100}, {"*", 20}},
       false},
      {"above 100 counts", {{"Root", 150}}, true},
      {"a pattern of masters", {{"Own*", 100}}, true},
      {"a pattern of masters, taken by a later one",
       {{"Own*", 100}, {"O*", 50}},
       false},
      {"a master pattern left alone by a later one",
       {{"Own*", 100}, {"Bob*", 0}},
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Load(c.lines);
    EXPECT_EQ(LevelReview(list).AnybodyAtOrAbove(100), c.anybody);
  }
}

TEST_F(LevelReviewTest, ManyPatternsAreComparedOnlyUpToTheBound) {
  // Ten thousand patterns at two levels, none sharing a name with one of
  // the other level: a full comparison would take 25 million pairs.
  std::vector<std::string> patterns;
  // Gives "0*x", "1*y", "2*x" and so on. The last letter keeps the two halves apart. Patterns
  // within one half can share names, as "2*x" and "20*x" do, but they have the same level, so no
  // override is found there either.
  for (int i = 0; i < 10'000; ++i) {
    patterns.push_back(std::to_string(i) + (i % 2 ? "*y" : "*x"));
  }
  std::vector<Listed> lines;
  // A separate loop, because the pointers from c_str() could dangle if patterns still grew and
  // moved its strings.
  for (int i = 0; i < 10'000; ++i) {
    lines.push_back({patterns[i].c_str(), i % 2 ? 20 : 30});
  }
  Load(lines);
  LevelReview review(list);
  for (const UserEntry& entry : list.Entries()) {
    EXPECT_FALSE(review.OverrideOf(entry).has_value()) << entry.name;
  }
  // Read after the loop, once the same review has been asked about every entry.
  EXPECT_TRUE(review.comparedOnlyInPart());
  // A small list is compared whole.
  Load({{"a*", 75}, {"*z", 20}});
  // A new review for the new list, so the flag set above does not carry over.
  LevelReview small(list);
  EXPECT_TRUE(small.OverrideOf(Entry("a*")).has_value());
  EXPECT_FALSE(small.comparedOnlyInPart());
}

}  // namespace
}  // namespace vex
