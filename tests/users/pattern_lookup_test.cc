// FindPattern and LevelOf find plain names through the index and walk only
// the patterns with wildcards: they must answer exactly what a walk of the
// whole list with WildcardMatchWhole answers.

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/wildcard_match.h"
#include "support/fake_platform.h"
#include "users/user_list.h"

namespace vex {

// Reaches the order counter, so that a test can run it out.
class UserListTestPeer {
 public:
  // The class stays outside the unnamed namespace below: there it would be another type than the
  // vex::UserListTestPeer that UserList can name as a friend.
  static void SetNextOrder(UserList& list, uint32_t order) {
    list.nextOrder_ = order;
  }
};

namespace {

using ::vex::testing::FakePlatform;

// What FindPattern must give: the first entry, newest first, that matches.
const UserEntry* WalkedFindPattern(const UserList& list,
                                   const std::string& name) {
  // Entries() runs from newest to oldest, so the first match is the one that takes precedence.
  for (const UserEntry& entry : list.Entries()) {
    if (WildcardMatchWhole(entry.name.c_str(), name.c_str()) != 0) {
      // Points into the list itself, so the tests can compare addresses and tell two entries at
      // the same level apart.
      return &entry;
    }
  }
  return nullptr;
}

TEST(PatternLookupTest, PlainPatternsAreExactlyTheNamesWithoutWildcards) {
  struct Case {
    std::string pattern;
    bool plain;
  };
  // The empty pattern and one holding a NUL are not plain, though neither has a wildcard. A
  // backslash is the escape character, so it rules a pattern out as well.
  const Case kCases[] = {
      {"bob", true},
      {"Bob Smith", true},
      {"\xC4ra", true},
      {"a.b-c_d'e[f]@`{", true},
      {std::string(127, 'x'), true},
      {"", false},
      {"bo*", false},
      {"b?b", false},
      {"%bob", false},
      {"bob~smith", false},
      {"bob\\", false},
      {std::string("bo\0b", 4), false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(UserList::IsPlainPattern(c.pattern), c.plain) << c.pattern;
  }
}

TEST(PatternLookupTest, APlainPatternMatchesTheNamesEqualToItFolded) {
  const std::string long127(127, 'Q');
  const std::string long126(126, 'q');
  struct Case {
    std::string pattern;
    std::string name;
    bool matches;
  };
  const Case kCases[] = {
      {"Bob", "bOB", true},
      {"Bob", "Bobb", false},
      {"Bob", "Bo", false},
      {"bob smith", "BOB SMITH", true},
      {"bob smith", "bob  smith", false},
      {"bob smith", "bob\tsmith", false},
      // Only A-Z fold: not the bytes beside them, nor those above 0x7F.
      {"a@[`{", "A@[`{", true},
      {"a@", "a`", false},
      {"[x]", "{x}", false},
      {"\xC4ra", "\xC4RA", true},
      {"\xC4ra", "\xE4ra", false},
      {long127, std::string(127, 'q'), true},
      {long127, long126, false},
      {long127, std::string(128, 'q'), false},
      // The matcher reads a name up to a NUL.
      {"bob", std::string("bob\0x", 5), true},
      {"bob", "", false},
  };
  FakePlatform clock;
  for (const Case& c : kCases) {
    // A fresh list holds just the one pattern, so a name that misses it gets 50, the level of
    // anyone not listed.
    UserList list(clock);
    list.Add(c.pattern, 0, 75);
    const UserEntry* found = list.FindPattern(c.name);
    EXPECT_EQ(found != nullptr, c.matches) << c.pattern << " / " << c.name;
    // Also holds for a miss, where both give nullptr.
    EXPECT_EQ(found, WalkedFindPattern(list, c.name))
        << c.pattern << " / " << c.name;
    EXPECT_EQ(list.LevelOf(c.name), c.matches ? 75 : 50);
  }
}

TEST(PatternLookupTest, TheNewestMatchingPatternWinsWhateverItsKind) {
  struct Added {
    std::string pattern;
    int level;
  };
  struct Case {
    const char* what;
    std::vector<Added> added;  // oldest first
    std::vector<std::pair<std::string, int>> levels;
  };
  // With "b*" at 10, "bob" at 20 and "*b" at 30, all three match "bob" and the newest gives 30,
  // while "bo" matches only the first and gets 10. Adding "BOB" at 0 after "bob" changes nothing:
  // the old entry keeps its level and its place, so the "*" added in between still wins with 5.
  const Case kCases[] = {
      {"a plain name added after a wildcard wins",
       {{"*", 20}, {"bob", 100}},
       {{"bob", 100}, {"BOB", 100}, {"ann", 20}}},
      {"a wildcard added after a plain name wins",
       {{"bob", 100}, {"b*", 0}},
       {{"bob", 0}, {"ann", 50}}},
      {"between two wildcards",
       {{"b*", 10}, {"bob", 20}, {"*b", 30}},
       {{"bob", 30}, {"bill", 10}, {"rob", 30}, {"bo", 10}}},
      {"a wildcard that does not match does not hide an older name",
       {{"bob", 100}, {"x*", 0}, {"?", 5}},
       {{"bob", 100}, {"xavier", 0}, {"b", 5}}},
      {"a name listed twice keeps its first entry",
       {{"bob", 100}, {"*", 5}, {"BOB", 0}},
       {{"bob", 5}}},
      {"a pattern that names itself literally",
       {{"b*b", 100}, {"bob", 20}},
       {{"b*b", 100}, {"bob", 20}, {"bib", 100}}},
  };
  FakePlatform clock;
  for (const Case& c : kCases) {
    UserList list(clock);
    for (const Added& added : c.added) list.Add(added.pattern, 0, added.level);
    for (const auto& [name, level] : c.levels) {
      EXPECT_EQ(list.LevelOf(name), level) << c.what << ": " << name;
      EXPECT_EQ(list.FindPattern(name), WalkedFindPattern(list, name))
          << c.what << ": " << name;
    }
  }
}

TEST(PatternLookupTest, RemovingAndAddingAgainMovesAPatternToTheFront) {
  FakePlatform clock;
  UserList list(clock);
  list.Add("bob", 0, 100);
  list.Add("b*", 0, 0);
  EXPECT_EQ(list.LevelOf("bob"), 0);
  // Needed before adding "bob" again, as adding a name already listed would neither change its
  // level nor move it. Case does not matter here.
  list.Remove("BOB");
  list.Add("bob", 0, 90);
  EXPECT_EQ(list.LevelOf("bob"), 90);
  list.Remove("b*");
  // "b*" is gone, so "bill" matches nothing and falls back to 50.
  EXPECT_EQ(list.LevelOf("bill"), 50);
  list.Add("b*", 0, 1);
  EXPECT_EQ(list.LevelOf("bob"), 1);
  list.Clear();
  // Clear() must empty the index along with the entries, or "bob" would still be found.
  EXPECT_EQ(list.LevelOf("bob"), 50);
  list.Add("bob", 0, 7);
  EXPECT_EQ(list.LevelOf("bob"), 7);
}

TEST(PatternLookupTest, ACopyAnswersLikeTheOriginal) {
  FakePlatform clock;
  UserList list(clock);
  list.Add("*", 0, 1);
  list.Add("bob", 0, 2);
  EXPECT_EQ(list.LevelOf("bob"), 2);
  // The copy must look names up among its own entries: the "b*" added to the original next must
  // not reach it.
  UserList copy(list);
  list.Add("b*", 0, 3);
  EXPECT_EQ(list.LevelOf("bob"), 3);
  EXPECT_EQ(copy.LevelOf("bob"), 2);
  copy = list;
  EXPECT_EQ(copy.LevelOf("bob"), 3);
  copy.Add("bob2", 0, 4);
  EXPECT_EQ(copy.LevelOf("BOB2"), 4);
  // The original has no "bob2" and still answers through "b*".
  EXPECT_EQ(list.LevelOf("BOB2"), 3);
}

// When the list has used up its numbers for the order of entries, it
// numbers them again; precedence must not change.
TEST(PatternLookupTest, PrecedenceSurvivesRunningOutOfOrderNumbers) {
  FakePlatform clock;
  UserList list(clock);
  // Starts just short of the limit, so that the third Add below runs into it without billions of
  // entries before it.
  UserListTestPeer::SetNextOrder(list,
                                 std::numeric_limits<uint32_t>::max() - 2);
  list.Add("b*", 0, 10);
  list.Add("bob", 0, 20);
  list.Add("*b", 0, 30);  // no number left: all are numbered again
  // Added after the renumbering, it must still rank as newer than "*b", which also matches "rob".
  list.Add("rob", 0, 40);
  EXPECT_EQ(list.LevelOf("bob"), 30);
  EXPECT_EQ(list.LevelOf("rob"), 40);
  EXPECT_EQ(list.LevelOf("bill"), 10);
  list.Remove("*b");
  // The older entries kept their order too: "bob" at 20 still beats the "b*" added before it.
  EXPECT_EQ(list.LevelOf("bob"), 20);
  EXPECT_EQ(list.LevelOf("rob"), 40);
}

// Random lists of plain names and patterns over a few letters, changed at
// random, against a walk of the whole list.
TEST(PatternLookupTest, AgreesWithAWalkOfTheListThroughRandomChanges) {
  // The fixed seed repeats the same changes on each run, so the round and step in a failure
  // message can be reached again.
  std::mt19937 random(1532);
  static const char kNameBytes[] = "abAB 1";
  static const char kPatternBytes[] = "abAB 1*?%~\\";
  // Makes a text of 1 to `longest` bytes, never an empty one. The callers pass sizeof minus 1 as
  // the count to leave out the closing NUL.
  auto make = [&random](const char* bytes, size_t count, size_t longest) {
    std::string text;
    const size_t length = 1 + random() % longest;
    for (size_t i = 0; i < length; ++i) text += bytes[random() % count];
    return text;
  };
  FakePlatform clock;
  for (int round = 0; round < 40; ++round) {
    UserList list(clock);
    for (int step = 0; step < 400; ++step) {
      // Of ten rolls, five add a plain name, three add a text that may hold wildcards, and two
      // remove an entry if there is one. With so few letters, duplicates and overlaps come up
      // often.
      const int roll = static_cast<int>(random() % 10);
      if (roll < 5) {
        list.Add(make(kNameBytes, sizeof kNameBytes - 1, 4), 0,
                 static_cast<int>(random() % 101));
      } else if (roll < 8) {
        list.Add(make(kPatternBytes, sizeof kPatternBytes - 1, 4), 0,
                 static_cast<int>(random() % 101));
      } else if (list.Count() > 0) {
        auto it = list.Entries().begin();
        std::advance(it, random() % list.Entries().size());
        // A copy, because removing the entry destroys the string that the iterator refers to.
        const std::string name = it->name;
        ASSERT_EQ(list.Remove(name), 1);
      }
      // Probing after each step catches an index that went wrong at the change that caused it.
      // Names run to five bytes, one more than the longest entry.
      for (int probe = 0; probe < 4; ++probe) {
        const std::string name = make(kNameBytes, sizeof kNameBytes - 1, 5);
        ASSERT_EQ(list.FindPattern(name), WalkedFindPattern(list, name))
            << "round " << round << " step " << step << " name [" << name
            << "]";
      }
    }
  }
}

}  // namespace
}  // namespace vex
