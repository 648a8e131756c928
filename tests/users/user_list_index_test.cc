// The index beside the list: lookups must give exactly what a walk of the
// list would, in every order of adds and removes.

#include <gtest/gtest.h>

#include <random>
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

// What Find must return: the stored name, or "" for none.
std::string Found(const UserList& list, const std::string& name) {
  const UserEntry* entry = list.Find(name);
  return entry == nullptr ? "" : entry->name;
}

struct Op {
  char kind;  // '+' Add, '-' Remove, 'c' Clear
  std::string name;
  int result = 1;  // of Add or Remove
};

struct IndexCase {
  const char* what;
  std::vector<Op> ops;
  std::vector<std::string> order;  // newest first
  // Lookups after the ops: name asked for, stored name found ("" for none).
  std::vector<std::pair<std::string, std::string>> finds;
};

TEST(UserListIndexTest, LookupsAgreeWithTheList) {
  const std::string long200(200, 'L');
  const std::string long127(127, 'L');
  const IndexCase kCases[] = {
      {"adds go to the head; a listed name stays where it is",
       {{'+', "ann"}, {'+', "bob"}, {'+', "cat"}, {'+', "ANN"}, {'+', "Bob"}},
       {"cat", "bob", "ann"},
       {{"ANN", "ann"}, {"bOB", "bob"}, {"cat", "cat"}, {"dan", ""}}},
      {"only A-Z fold",
       {{'+', "Zoe"}, {'+', "[x]"}, {'+', "\xC4ra"}, {'+', "a@"}},
       {"a@", "\xC4ra", "[x]", "Zoe"},
       {{"zOE", "Zoe"},
        {"{x}", ""},
        {"[X]", "[x]"},
        {"\xE4ra", ""},
        {"\xC4RA", "\xC4ra"},
        {"A`", ""},
        {"A@", "a@"}}},
      {"whole names only",
       {{'+', "bob"}, {'+', "bobby"}},
       {"bobby", "bob"},
       {{"bo", ""}, {"bobb", ""}, {"BOBBY", "bobby"}, {"", ""}}},
      {"remove from the middle, the head and the tail",
       {{'+', "a"},
        {'+', "b"},
        {'+', "c"},
        {'+', "d"},
        {'+', "e"},
        {'-', "C"},
        {'-', "e"},
        {'-', "A"},
        {'-', "c", 0},
        {'-', "zz", 0}},
       {"d", "b"},
       {{"a", ""}, {"B", "b"}, {"c", ""}, {"D", "d"}, {"e", ""}}},
      {"a removed name comes back at the head, without its old entry",
       {{'+', "ann"}, {'+', "bob"}, {'-', "ANN"}, {'+', "Ann"}},
       {"Ann", "bob"},
       {{"ann", "Ann"}}},
      {"names are indexed as stored, cut to 127 characters",
       {{'+', long200}, {'+', long127}},
       {long127},
       {{long127, long127}, {long200, ""}}},
      {"clear empties the index too",
       {{'+', "ann"}, {'+', "bob"}, {'c', ""}, {'+', "cat"}, {'-', "ann", 0}},
       {"cat"},
       {{"ann", ""}, {"bob", ""}, {"CAT", "cat"}}},
  };
  for (const IndexCase& c : kCases) {
    SCOPED_TRACE(c.what);
    FakePlatform clock;
    UserList list(clock);
    for (const Op& op : c.ops) {
      switch (op.kind) {
        case '+':
          EXPECT_EQ(list.Add(op.name, 0, 50), op.result) << op.name;
          break;
        case '-':
          EXPECT_EQ(list.Remove(op.name), op.result) << op.name;
          break;
        default:
          list.Clear();
          break;
      }
    }
    EXPECT_EQ(Names(list), c.order);
    EXPECT_EQ(list.Count(), static_cast<int>(c.order.size()));
    for (const auto& [asked, stored] : c.finds) {
      EXPECT_EQ(Found(list, asked), stored) << asked;
    }
  }
}

// A list that only walks, as the lists were before the index: the
// reference for every operation.
class WalkedList {
 public:
  void Add(const std::string& name) {
    const std::string stored = name.substr(0, 127);
    if (Find(stored) < 0) names_.insert(names_.begin(), stored);
  }
  int Remove(const std::string& name) {
    const int at = Find(name);
    if (at < 0) return 0;
    names_.erase(names_.begin() + at);
    return 1;
  }
  std::string Found(const std::string& name) const {
    const int at = Find(name);
    return at < 0 ? "" : names_[static_cast<size_t>(at)];
  }
  const std::vector<std::string>& names() const { return names_; }

 private:
  static char Fold(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
  int Find(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i) {
      const std::string& listed = names_[i];
      if (listed.size() != name.size()) continue;
      bool same = true;
      for (size_t k = 0; k < name.size() && same; ++k) {
        same = Fold(listed[k]) == Fold(name[k]);
      }
      if (same) return static_cast<int>(i);
    }
    return -1;
  }

  std::vector<std::string> names_;
};

// Random adds and removes over few names, so that the index grows, fills
// its probe runs, and has entries taken out of the middle of them.
TEST(UserListIndexTest, AgreesWithAWalkedListThroughRandomAddsAndRemoves) {
  std::mt19937 random(2026);
  // Few letters, so that names meet again; the bytes on both sides of A-Z
  // and a-z and one with the high bit, so that folding is tried at its
  // edges; now and then a name longer than eight bytes.
  auto randomName = [&random] {
    static const char kBytes[] = "aAbBzZ@[`{\xC1";
    std::string name;
    const size_t length =
        random() % 8 == 0 ? 6 + random() % 8 : 1 + random() % 3;
    for (size_t i = 0; i < length; ++i) {
      name += kBytes[random() % (sizeof kBytes - 1)];
    }
    return name;
  };
  FakePlatform clock;
  UserList list(clock);
  WalkedList reference;
  for (int step = 0; step < 20000; ++step) {
    const std::string name = randomName();
    if (random() % 3 == 0) {
      ASSERT_EQ(list.Remove(name), reference.Remove(name)) << step;
    } else {
      ASSERT_EQ(list.Add(name, 0, 50), 1);
      reference.Add(name);
    }
    const std::string probe = randomName();
    ASSERT_EQ(Found(list, probe), reference.Found(probe)) << step;
    ASSERT_EQ(list.Count(), static_cast<int>(reference.names().size()));
    if (step % 500 == 0) {
      ASSERT_EQ(Names(list), reference.names()) << step;
    }
  }
  EXPECT_EQ(Names(list), reference.names());
  for (const std::string& name : reference.names()) {
    EXPECT_EQ(Found(list, name), name);
  }
}

TEST(UserListIndexTest, LargeListsFindEveryNameAndOnlyThose) {
  FakePlatform clock;
  UserList list(clock);
  constexpr int kUsers = 50000;
  for (int i = 0; i < kUsers; ++i) list.Add("User" + std::to_string(i), 0, 50);
  for (int i = 0; i < kUsers; i += 3) {
    ASSERT_EQ(list.Remove("USER" + std::to_string(i)), 1) << i;
  }
  for (int i = 0; i < kUsers; ++i) {
    const UserEntry* entry = list.Find("user" + std::to_string(i));
    if (i % 3 == 0) {
      ASSERT_EQ(entry, nullptr) << i;
    } else {
      ASSERT_NE(entry, nullptr) << i;
      ASSERT_EQ(entry->name, "User" + std::to_string(i));
    }
  }
  EXPECT_EQ(list.Count(), kUsers - (kUsers + 2) / 3);
  EXPECT_EQ(list.Entries().front().name, "User" + std::to_string(kUsers - 1));
}

TEST(UserListIndexTest, ACopyHasAnIndexOfItsOwn) {
  FakePlatform clock;
  UserList list(clock);
  list.Add("ann", 0, 50);
  list.Add("bob", 0, 50);
  UserList copy(list);
  list.Remove("ann");
  list.SetGreeted("bob");
  EXPECT_EQ(Found(copy, "ANN"), "ann");
  EXPECT_EQ(copy.IsGreeted("bob"), 0);
  copy.Remove("bob");
  EXPECT_EQ(Found(list, "bob"), "bob");
  copy = list;
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"bob"}));
  EXPECT_EQ(copy.IsGreeted("BOB"), 1);
  EXPECT_EQ(Found(copy, "ann"), "");
}

// The index hashes names with the case bit set in every byte, so pairs of
// bytes that differ only in that bit and are no letters hash alike; the
// names stay apart, and so do names that differ in such a byte alone.
TEST(UserListIndexTest, NamesThatHashAlikeStayApart) {
  FakePlatform clock;
  const std::vector<std::pair<std::string, std::string>> kPairs = {
      {"@ann", "`ann"},    {"[x]", "{x}"},
      {"a\\b", "a|b"},     {"^bob^", "~bob~"},
      {"eve_", "eve\x7f"}, {"Robo12@", "robo12`"},
      {"0", "\x10"},       {"LONGER-NAME@X", "longer-name`x"},
  };
  for (const auto& [one, other] : kPairs) {
    SCOPED_TRACE(one);
    UserList list(clock);
    EXPECT_EQ(list.Add(one, 0, 10), 1);
    EXPECT_EQ(Found(list, other), "");
    EXPECT_EQ(list.Add(other, 0, 10), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Found(list, one), one);
    EXPECT_EQ(Found(list, other), other);
    EXPECT_EQ(list.Remove(one), 1);
    EXPECT_EQ(Found(list, one), "");
    EXPECT_EQ(Found(list, other), other);
  }
}

// A list moved away takes its index along, and the list left behind finds
// nothing, until it is given a list again.
TEST(UserListIndexTest, AMoveTakesTheIndexAlong) {
  FakePlatform clock;
  UserList list(clock);
  list.Add("bob", 0, 50);
  list.Add("Eve", 0, 50);
  UserList moved(std::move(list));
  EXPECT_EQ(Found(moved, "EVE"), "Eve");
  EXPECT_EQ(Found(list, "eve"), "");
  list = std::move(moved);
  EXPECT_EQ(Found(moved, "eve"), "");
  EXPECT_EQ(Found(list, "eve"), "Eve");
  EXPECT_EQ(list.Remove("eve"), 1);
  EXPECT_EQ(Found(list, "Eve"), "");
  EXPECT_EQ(Found(list, "BOB"), "bob");
  list.Clear();
  EXPECT_EQ(Found(list, "bob"), "");
}

}  // namespace
}  // namespace vex
