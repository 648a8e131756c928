/*
 * Pins down how the list finds names, ranks them, marks them and limits their messages. Lookups by
 * name ignore the case of ASCII letters and take the whole name, while LevelOf reads the same
 * entries as patterns, newest first. Add leaves a listed name as it is, so tests that need other
 * values for it call SetFlags, or Remove or Clear it first. The list reads its time from the fake
 * platform it was built on, so the tests move that clock by hand and never wait.
 */
#include "users/user_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;

// GoogleTest builds a new fixture for each test, so every test starts with an empty list and its
// own clock.
class UserListTest : public ::testing::Test {
 protected:
  // Copies the names out in listing order, so a result stays valid when the list changes
  // afterwards.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const UserEntry& entry : list.Entries()) names.push_back(entry.name);
    return names;
  }

  FakePlatform clock;
  // Must stay below clock: members are built in the order they are declared, and the list is built
  // on the clock.
  UserList list{clock};
};

// The second Add reports 1 as well, although it adds nothing. It differs from the first in
// spelling, flags, level and time, so overwriting any one of these fields would show.
TEST_F(UserListTest, AddKeepsTheFirstEntryOfAName) {
  const int64_t firstStamp = clock.monotonic;
  EXPECT_EQ(list.Add("bob", 0x10, 60), 1);
  clock.Advance(30);
  EXPECT_EQ(list.Add("Bob", 0x02, 70), 1);
  ASSERT_EQ(list.Count(), 1);
  const UserEntry* entry = list.Find("BOB");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "bob");
  EXPECT_EQ(entry->flags, 0x10);
  EXPECT_EQ(entry->level, 60);
  EXPECT_EQ(entry->stamp, firstStamp);
}

TEST_F(UserListTest, AddKeepsTheMarksOfAListedName) {
  list.Add("ann", 0, 50);
  list.SetGreeted("ann");
  list.SetSquelched("ann");
  list.SetValidated("ann");
  list.Add("ANN", 0, 50);
  EXPECT_EQ(list.IsGreeted("ann"), 1);
  EXPECT_EQ(list.IsSquelched("ann"), 1);
  EXPECT_EQ(list.IsValidated("ann"), 1);
}

TEST_F(UserListTest, WalksNewestFirst) {
  list.Add("a", 0, 50);
  list.Add("b", 0, 50);
  list.Add("c", 0, 50);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "b", "a"}));
  list.Remove("b");
  list.Add("d", 0, 50);
  list.Add("a", 0, 50);  // listed already: stays where it is
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "c", "a"}));
}

// "[" and "{" lie 0x20 apart, just as "A" and "a" do, and so do the bytes C4 and E4. A fold that
// flips that bit without checking for a letter would wrongly match them. The last two lookups rule
// out matching by prefix.
TEST_F(UserListTest, NamesFoldOnlyAsciiLetters) {
  list.Add("Zoe", 0, 50);
  list.Add("[x]", 0, 50);
  list.Add("\xC4ra", 0, 50);
  EXPECT_NE(list.Find("zOE"), nullptr);
  EXPECT_EQ(list.Find("{x}"), nullptr);
  EXPECT_EQ(list.Find("\xE4ra"), nullptr);
  EXPECT_EQ(list.Find("Zo"), nullptr);
  EXPECT_EQ(list.Find("Zoey"), nullptr);
}

TEST_F(UserListTest, AddCutsNamesTo127Characters) {
  list.Add(std::string(200, 'n'), 0, 50);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Entries().front().name, std::string(127, 'n'));
}

TEST_F(UserListTest, RemoveIgnoresCase) {
  list.Add("bob", 0, 50);
  list.Add("ann", 0, 50);
  EXPECT_EQ(list.Remove("BOB"), 1);
  EXPECT_EQ(list.Find("bob"), nullptr);
  EXPECT_EQ(list.Remove("bob"), 0);
  EXPECT_EQ(list.Remove("an"), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ann"}));
}

// With "troll*", "bob" and "*" listed from newest to oldest, "bob" stops at its own entry with
// 100, while "ann" falls through to "*" and gets 20.
TEST_F(UserListTest, LevelOfTakesTheNewestMatchingPattern) {
  EXPECT_EQ(list.LevelOf("anyone"), 50);
  list.Add("*", 0, 20);
  list.Add("bob", 0, 100);
  list.Add("troll*", 0, 0);
  EXPECT_EQ(list.LevelOf("bob"), 100);
  EXPECT_EQ(list.LevelOf("BOB"), 100);
  EXPECT_EQ(list.LevelOf("ann"), 20);
  // Level 0 is a level of its own, not "no match".
  EXPECT_EQ(list.LevelOf("troll42"), 0);
  // A pattern added later wins over an older one.
  list.Add("ann", 0, 75);
  EXPECT_EQ(list.LevelOf("ann"), 75);
}

TEST_F(UserListTest, APatternNamesOnlyWholeNames) {
  list.Add("Owner", 0, 100);
  list.Add("bob", 0, 0);
  EXPECT_EQ(list.LevelOf("owner"), 100);
  // Somebody else who registers a name with the last letter doubled gets
  // nobody's level, and an innocent "bobb" is not shitlisted.
  EXPECT_EQ(list.LevelOf("Ownerr"), 50);
  EXPECT_EQ(list.LevelOf("bobb"), 50);
}

TEST_F(UserListTest, LevelOfAnUnmatchedNameIs50) {
  list.Add("bob", 0, 100);
  list.Add("x*", 0, 0);
  EXPECT_EQ(list.LevelOf("ann"), 50);
  EXPECT_EQ(list.LevelOf(""), 50);
}

// The result is the flags masked with 6, not a plain 0 or 1: 0x12 gives 2, and -1, with every bit
// set, gives 6.
TEST_F(UserListTest, HasOpsMasksTheOperatorBits) {
  struct Case {
    int32_t flags;
    int expected;
  };
  const Case kCases[] = {
      {0x00, 0}, {0x01, 0}, {0x02, 2}, {0x04, 4}, {0x06, 6},
      {0x10, 0}, {0x12, 2}, {0x14, 4}, {-1, 6},   {0x09, 0},
  };
  for (const Case& c : kCases) {
    // Without this, "op" would keep the flags of the first case, since Add does not change a
    // listed name.
    list.Clear();
    list.Add("op", c.flags, 50);
    EXPECT_EQ(list.HasOps("OP"), c.expected) << c.flags;
  }
  EXPECT_EQ(list.HasOps("nobody"), 0);
  list.SetFlags("op", 0x12);
  EXPECT_EQ(list.HasOps("op"), 2);
}

// The results fit a stamp that moves 3 seconds on with each message passed and may run at most 1
// second ahead of the clock. For offsets 0, 2, 3 it goes to 3, then to 6; at 3 it is 3 ahead, so
// the message is refused. At 5 it would be only 1 ahead, and the message passes.
TEST_F(UserListTest, IsFloodingBooksThreeSecondsAMessage) {
  struct Case {
    std::vector<int> offsets;  // seconds after the add
    std::vector<int> expected;
  };
  const Case kCases[] = {
      {{0, 1}, {0, 1}},
      {{0, 0}, {0, 1}},
      {{0, 2, 5}, {0, 0, 0}},
      {{0, 2, 3}, {0, 0, 1}},
      // A refused message books nothing: the next one a second later
      // passes.
      {{0, 1, 2}, {0, 1, 0}},
      // A steady talker every three seconds always passes.
      {{0, 3, 6, 9, 12}, {0, 0, 0, 0, 0}},
      // After a long rest the stamp starts again from now.
      {{100, 101}, {0, 1}},
  };
  for (const Case& c : kCases) {
    // A new clock and list for each case, so that no booked time carries over from the case
    // before.
    FakePlatform caseClock;
    UserList users(caseClock);
    const int64_t added = caseClock.monotonic;
    users.Add("talker", 0, 50);
    std::vector<int> results;
    for (int offset : c.offsets) {
      // Offsets count from the add, not from the message before.
      caseClock.monotonic = added + offset;
      results.push_back(users.IsFlooding("TALKER"));
    }
    EXPECT_EQ(results, c.expected) << ::testing::PrintToString(c.offsets);
  }
}

TEST_F(UserListTest, IsFloodingFollowsTheMonotonicClockOnly) {
  list.Add("talker", 0, 50);
  EXPECT_EQ(list.IsFlooding("talker"), 0);
  // The wall clock jumping ahead gives no fresh allowance.
  clock.wall += 3600;
  EXPECT_EQ(list.IsFlooding("talker"), 1);
}

// The setters return 0 for an unlisted name and must not add it, which the final listing confirms.
TEST_F(UserListTest, UnlistedNamesAreHarmless) {
  list.Add("bob", 0, 50);
  EXPECT_EQ(list.IsFlooding("ann"), 0);
  EXPECT_EQ(list.SetGreeted("ann"), 0);
  EXPECT_EQ(list.IsGreeted("ann"), 0);
  EXPECT_EQ(list.SetSquelched("ann"), 0);
  EXPECT_EQ(list.IsSquelched("ann"), 0);
  EXPECT_EQ(list.SetValidated("ann"), 0);
  EXPECT_EQ(list.IsValidated("ann"), 0);
  EXPECT_EQ(list.SetFlags("ann", 6), 0);
  EXPECT_EQ(list.Find("ann"), nullptr);
  EXPECT_EQ(list.FindPattern("ann"), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"bob"}));
}

TEST_F(UserListTest, MarksBelongToTheirEntry) {
  list.Add("bob", 0, 50);
  list.Add("ann", 0, 50);
  EXPECT_EQ(list.SetGreeted("BOB"), 1);
  EXPECT_EQ(list.SetSquelched("ann"), 1);
  EXPECT_EQ(list.IsGreeted("bob"), 1);
  EXPECT_EQ(list.IsGreeted("ann"), 0);
  EXPECT_EQ(list.IsSquelched("bob"), 0);
  EXPECT_EQ(list.IsSquelched("ANN"), 1);
  EXPECT_EQ(list.IsValidated("bob"), 0);
  // Removing and adding again starts without marks.
  list.Remove("bob");
  list.Add("bob", 0, 50);
  EXPECT_EQ(list.IsGreeted("bob"), 0);
}

TEST_F(UserListTest, AnEntryAddedAfterRemovalsStartsAfresh) {
  // Removed entries are kept for later Adds; nothing of theirs may show.
  const std::string longName(40, 'x');
  for (const std::string& name : {longName, std::string("bob")}) {
    list.Add(name, 0x12, 70);
    list.SetGreeted(name);
    list.SetSquelched(name);
    list.SetValidated(name);
    list.IsFlooding(name);
  }
  list.Remove(longName);
  list.Remove("bob");
  // Moves well past any time the old entries booked, so a stamp left over from them cannot equal
  // the current time.
  clock.Advance(100);
  list.Add("cy", 0x10, 40);
  list.Add("dee", 0, 60);
  EXPECT_EQ(Names(), (std::vector<std::string>{"dee", "cy"}));
  for (const char* name : {"cy", "dee"}) {
    const UserEntry* entry = list.Find(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_EQ(entry->stamp, clock.monotonic) << name;
    EXPECT_EQ(
        list.IsGreeted(name) + list.IsSquelched(name) + list.IsValidated(name),
        0)
        << name;
  }
  EXPECT_EQ(list.Find("cy")->flags, 0x10);
  EXPECT_EQ(list.LevelOf("dee"), 60);
  EXPECT_EQ(list.Find(longName), nullptr);
  EXPECT_EQ(list.Find("bob"), nullptr);
  // Many more comings and goings than are kept.
  for (int round = 0; round < 3; ++round) {
    // Removes in the order of adding, so each round takes entries out from behind newer ones,
    // while the two older users must stay in place.
    for (int i = 0; i < 40; ++i) list.Add("u" + std::to_string(i), 0, 50);
    for (int i = 0; i < 40; ++i) list.Remove("u" + std::to_string(i));
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"dee", "cy"}));
}

// Adding "a" again shows that its old entry is gone from the lookup too, and that a cleared list
// can be used again.
TEST_F(UserListTest, ClearEmptiesTheList) {
  list.Add("a", 0, 50);
  list.Add("b", 0, 50);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Find("a"), nullptr);
  EXPECT_EQ(list.Add("a", 0, 50), 1);
  EXPECT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace vex
