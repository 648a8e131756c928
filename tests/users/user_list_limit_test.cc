// A list with a limit drops the users seen longest ago, never one that must
// stay, and keeps everything else about the list as it was.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_platform.h"
#include "users/user_list.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;

std::vector<std::string> Names(const UserList& list) {
  std::vector<std::string> names;
  for (const UserEntry& entry : list.Entries()) names.push_back(entry.name);
  return names;
}

// Oldest seen first; checks that the order holds every entry once.
std::vector<std::string> SeenOrder(const UserList& list) {
  std::vector<std::string> names;
  const UserEntry* older = nullptr;
  for (const UserEntry* entry = list.LeastRecentlySeen(); entry != nullptr;
       entry = entry->seenNewer) {
    EXPECT_EQ(entry->seenOlder, older) << entry->name;
    older = entry;
    names.push_back(entry->name);
  }
  EXPECT_EQ(names.size(), list.Entries().size());
  return names;
}

struct LimitCase {
  const char* what;
  size_t limit;
  // "+x" adds x, "-x" removes it, "tx" touches it, "vx" marks it validated,
  // "kx" / "ux" put x into / take it out of the set that must stay.
  std::vector<std::string> steps;
  std::vector<std::string> entries;  // newest added first, as listed
  std::vector<std::string> seen;     // seen longest ago first
};

TEST(UserListLimitTest, DropsTheUsersSeenLongestAgo) {
  const LimitCase kCases[] = {
      {"the first added goes first",
       3,
       {"+a", "+b", "+c", "+d"},
       {"d", "c", "b"},
       {"b", "c", "d"}},
      {"a touch makes a user the last to go; the listing keeps its order",
       3,
       {"+a", "+b", "+c", "ta", "+d"},
       {"d", "c", "a"},
       {"c", "a", "d"}},
      {"touching ignores A-Z case; an unlisted touch adds nobody",
       3,
       {"+a", "+b", "+c", "tA", "tzed", "+d", "+e"},
       {"e", "d", "a"},
       {"a", "d", "e"}},
      {"adding a listed name changes nothing but counts as a sighting",
       3,
       {"+a", "+b", "+c", "+A", "+d"},
       {"d", "c", "a"},
       {"c", "a", "d"}},
      {"a removed name added again is new",
       3,
       {"+a", "+b", "+c", "-a", "+a", "+d"},
       {"d", "a", "c"},
       {"c", "a", "d"}},
      // A name that knows the access password must not grow the list.
      {"a validated user goes like anybody else",
       2,
       {"+a", "va", "+b", "+c", "+d"},
       {"d", "c"},
       {"c", "d"}},
      {"so does one that the caller keeps, until he may go",
       2,
       {"+a", "ka", "+b", "+c", "ua", "tc", "+d"},
       {"d", "c"},
       {"c", "d"}},
      {"without a limit nobody goes",
       0,
       {"+a", "+b", "+c", "+d"},
       {"d", "c", "b", "a"},
       {"a", "b", "c", "d"}},
      // Every older entry must stay: the list holds them and the newest,
      // which callers mark right after adding it.
      {"everybody must stay: the newest stays too",
       2,
       {"+a", "ka", "+b", "kb", "+c"},
       {"c", "b", "a"},
       {"c", "a", "b"}},
      // Passing over a user who must stay counts as seeing him.
      {"everybody must stay: the next newest replaces the last",
       2,
       {"+a", "ka", "+b", "kb", "+c", "+d"},
       {"d", "b", "a"},
       {"d", "a", "b"}},
      {"the list comes back to its limit once users may go",
       2,
       {"+a", "ka", "+b", "kb", "+c", "kc", "+d", "ua", "ub", "uc", "+e"},
       {"e", "b"},
       {"b", "e"}},
  };
  for (const LimitCase& c : kCases) {
    SCOPED_TRACE(c.what);
    FakePlatform clock;
    UserList list(clock);
    std::set<std::string> kept;
    list.SetLimit(c.limit, [&kept](const UserEntry& entry) {
      return kept.count(entry.name) != 0;
    });
    for (const std::string& step : c.steps) {
      const std::string name = step.substr(1);
      switch (step[0]) {
        case '+':
          EXPECT_EQ(list.Add(name, 0, 50), 1);
          EXPECT_NE(list.Find(name), nullptr) << "dropped as it came";
          break;
        case '-':
          EXPECT_EQ(list.Remove(name), 1);
          break;
        case 't':
          EXPECT_EQ(list.Touch(name), list.Find(name) != nullptr ? 1 : 0);
          break;
        case 'v':
          EXPECT_EQ(list.SetValidated(name), 1);
          break;
        case 'k':
          kept.insert(name);
          break;
        default:
          kept.erase(name);
          break;
      }
    }
    EXPECT_EQ(Names(list), c.entries);
    EXPECT_EQ(SeenOrder(list), c.seen);
    for (const std::string& name : c.entries) {
      EXPECT_NE(list.Find(name), nullptr) << name;
    }
  }
}

TEST(UserListLimitTest, AMillionNewNamesKeepTheListAtItsLimit) {
  constexpr int kLimit = 1000;
  constexpr int kNames = 1000000;
  FakePlatform clock;
  UserList list(clock);
  // The one the caller keeps stays; everybody else may go.
  list.SetLimit(kLimit,
                [](const UserEntry& entry) { return entry.name == "Owner"; });
  list.Add("Owner", 0, 50);
  list.SetValidated("Owner");
  int over = 0;
  for (int i = 0; i < kNames; ++i) {
    list.Add("User" + std::to_string(i), 0x10, 50);
    if (list.Count() > kLimit) ++over;
  }
  EXPECT_EQ(over, 0);
  EXPECT_EQ(list.Count(), kLimit);
  EXPECT_EQ(list.IsValidated("owner"), 1);
  // The newest 999 names besides, and no older one.
  EXPECT_NE(list.Find("User" + std::to_string(kNames - kLimit + 1)), nullptr);
  EXPECT_EQ(list.Find("User" + std::to_string(kNames - kLimit)), nullptr);
  EXPECT_EQ(SeenOrder(list).size(), static_cast<size_t>(kLimit));
}

TEST(UserListLimitTest, ManyUsersToKeepAreStillCheapToPassOver) {
  // A channel of 500 users who never speak fills the old end of a list of
  // limit 100; each add passes over a few of them only, yet the list drops
  // every stranger it may, and returns to its limit when they leave.
  FakePlatform clock;
  UserList list(clock);
  std::set<std::string> inChannel;
  int keepTests = 0;
  list.SetLimit(100, [&](const UserEntry& entry) {
    ++keepTests;
    return inChannel.count(entry.name) != 0;
  });
  for (int i = 0; i < 500; ++i) {
    const std::string name = "Idle" + std::to_string(i);
    inChannel.insert(name);
    list.Add(name, 0, 50);
  }
  keepTests = 0;
  for (int i = 0; i < 1000; ++i) list.Add("Passer" + std::to_string(i), 0, 50);
  EXPECT_LE(keepTests, 1000 * 18);
  for (int i = 0; i < 500; ++i) {
    EXPECT_NE(list.Find("Idle" + std::to_string(i)), nullptr) << i;
  }
  EXPECT_LE(list.Count(), 500 + 40);
  inChannel.clear();
  list.Add("Latecomer", 0, 50);
  EXPECT_EQ(list.Count(), 100);
  EXPECT_NE(list.Find("Latecomer"), nullptr);
  EXPECT_EQ(SeenOrder(list).size(), 100u);
}

TEST(UserListLimitTest, CopiesAndMovesKeepTheOrderOfSight) {
  FakePlatform clock;
  UserList list(clock);
  list.SetLimit(3);
  for (const char* name : {"a", "b", "c"}) list.Add(name, 0, 50);
  list.Touch("a");
  UserList copy(list);
  copy.Add("d", 0, 50);
  EXPECT_EQ(SeenOrder(copy), (std::vector<std::string>{"c", "a", "d"}));
  EXPECT_EQ(SeenOrder(list), (std::vector<std::string>{"b", "c", "a"}));
  UserList assigned(clock);
  assigned = list;
  assigned.Touch("b");
  EXPECT_EQ(SeenOrder(assigned), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(SeenOrder(list), (std::vector<std::string>{"b", "c", "a"}));

  UserList moved(std::move(list));
  EXPECT_EQ(SeenOrder(moved), (std::vector<std::string>{"b", "c", "a"}));
  // The source is left empty and works as a new list.
  list.Clear();  // NOLINT(bugprone-use-after-move)
  list.Add("x", 0, 50);
  EXPECT_EQ(SeenOrder(list), (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace vex
