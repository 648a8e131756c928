// The access list's own rules: who may add which pattern at which level,
// who may delete which entry, who outranks whom, and its file.

#include "users/access_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/bot_fixture.h"
#include "support/fake_platform.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::TempDir;
using Entries = std::vector<std::pair<std::string, int>>;

Entries EntriesOf(const AccessList& list) {
  Entries entries;
  for (const UserEntry& entry : list.Entries()) {
    entries.emplace_back(entry.name, entry.level);
  }
  return entries;
}

// Oldest first: "StaffIntern 20" stands in front of "Staff* 100", so a
// deletion of it would lift StaffIntern to master.
class AccessListRulesTest : public ::testing::Test {
 protected:
  AccessListRulesTest() {
    list.Add("Staff*", 0, 100);
    list.Add("StaffIntern", 0, 20);
    list.Add("Low", 0, 10);
    list.Add("x\\*", 0, 100);
    list.Add("Op", 0, 75);
    list.Add("Owner", 0, 100);
  }

  FakePlatform platform;
  AccessList list{platform};
};

TEST_F(AccessListRulesTest, MayAddOnlyBelowOwnLevelAndCoveringNobodyAtIt) {
  struct Case {
    const char* speaker;
    const char* pattern;
    int level;
    bool allowed;
  };
  const Case kCases[] = {
      {"Op", "Ann", 50, true},
      {"Op", "Ann", 74, true},
      // Not at his own level, nor above.
      {"Op", "Ann", 75, false},
      {"Op", "Ann", 100, false},
      // A pattern that decides the level of a master: "*" and "Own*" match
      // Owner, "*Intern" shares StaffIntern with "Staff*".
      {"Op", "*", 0, false},
      {"Op", "Own*", 0, false},
      {"Op", "*Intern", 0, false},
      // Nor his own.
      {"Op", "O?", 0, false},
      {"Op", "Zed*", 0, true},
      {"Owner", "Ann", 99, true},
      {"Owner", "Ann", 100, false},
      {"Owner", "Staff?oss", 0, false},
      // An unlisted user stands at 50.
      {"Ann", "Zed", 0, true},
      {"Ann", "Zed", 50, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(list.MayAdd(c.speaker, c.pattern, c.level), c.allowed)
        << c.speaker << " adds " << c.pattern << " at " << c.level;
  }
}

TEST_F(AccessListRulesTest, MayDeleteNothingAtOrAboveOwnLevelNorALift) {
  struct Case {
    const char* speaker;
    const char* target;
    bool allowed;
  };
  const Case kCases[] = {
      {"Op", "Low", true},
      {"Op", "Ann", true},  // unlisted: the command says it cannot
      {"Op", "Op", false},
      {"Op", "Owner", false},
      // 20 itself, but the names it decides fall back to "Staff*" at 100.
      {"Op", "StaffIntern", false},
      {"Owner", "StaffIntern", false},
      // The pattern does not match its own text: its entry's level counts.
      {"Op", "x\\*", false},
      {"Owner", "Op", true},
      // Whatever an unlisted user deletes would fall back to 50 or more.
      {"Ann", "Low", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(list.MayDelete(c.speaker, c.target), c.allowed)
        << c.speaker << " deletes " << c.target;
  }
}

TEST_F(AccessListRulesTest, OutranksAndListedOperators) {
  EXPECT_TRUE(list.OutranksTarget("Owner", "Op"));
  EXPECT_TRUE(list.OutranksTarget("Op", "Ann"));
  EXPECT_FALSE(list.OutranksTarget("Op", "Op"));
  EXPECT_FALSE(list.OutranksTarget("Op", "StaffBoss"));
  EXPECT_FALSE(list.OutranksTarget("Ann", "Zed"));

  EXPECT_TRUE(list.IsListedOperator("Op"));
  EXPECT_TRUE(list.IsListedOperator("Owner"));
  // Level 100 by a wildcard only: anyone could make such a name.
  EXPECT_FALSE(list.IsListedOperator("StaffBoss"));
  EXPECT_FALSE(list.IsListedOperator("StaffIntern"));
  EXPECT_FALSE(list.IsListedOperator("Ann"));
  // A newer pattern that demotes him takes it away.
  list.Add("O*", 0, 0);
  EXPECT_FALSE(list.IsListedOperator("Op"));
}

TEST(AccessListNamesTest, MayShareNameLooksAtEveryPossibleName) {
  struct Case {
    const char* pattern;
    const char* entry;
    bool shared;
  };
  const Case kCases[] = {
      {"Ann", "Ann", true}, {"ann", "A*", true}, {"A*", "ann", true},
      {"Bob", "A*", false}, {"A*", "*n", true},  {"A*", "B*", false},
      {"A?n", "*b", false}, {"*", "Zed", true},  {"Ann", "Anna", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(AccessList::MayShareName(c.pattern, c.entry), c.shared)
        << c.pattern << " / " << c.entry;
  }
}

TEST(AccessListFileTest, SavesAndReloadsItsFile) {
  TempDir dir;
  FakePlatform platform;
  AccessList list(platform);
  list.SetPath(dir.File("users.lst"));
  list.Add("*lamer*", 0, 0);
  list.Add("Owner", 0, 100);
  std::string failure;
  std::string reason;
  ASSERT_TRUE(list.Save(&failure, &reason)) << failure;

  AccessList loaded(platform);
  loaded.SetPath(list.path());
  loaded.Add("Stale", 0, 75);
  ASSERT_TRUE(loaded.Reload(nullptr, &failure)) << failure;
  EXPECT_EQ(EntriesOf(loaded), EntriesOf(list));
  EXPECT_EQ(loaded.LevelOf("Owner"), 100);
  EXPECT_EQ(loaded.LevelOf("Stale"), AccessList::kUnlistedLevel);

  // A file that cannot be read leaves the list as it was.
  loaded.SetPath(dir.File("missing.lst"));
  failure.clear();
  EXPECT_FALSE(loaded.Reload(nullptr, &failure));
  EXPECT_NE(failure.find("missing.lst"), std::string::npos) << failure;
  EXPECT_EQ(EntriesOf(loaded), EntriesOf(list));

  // Nor can a file be saved where no directory is.
  loaded.SetPath(dir.File("none/users.lst"));
  failure.clear();
  reason.clear();
  EXPECT_FALSE(loaded.Save(&failure, &reason));
  EXPECT_FALSE(failure.empty());
  EXPECT_FALSE(reason.empty());
}

TEST(AccessListFileTest, OnlyAFileTheListReadOrWroteCanHaveChanged) {
  TempDir dir;
  FakePlatform platform;
  const std::string path = dir.File("users.lst");
  vex::testing::WriteFile(path, "Owner 100\n");
  AccessList list(platform);
  list.SetPath(path);
  // Made in memory: there is no version of the file to compare with.
  list.Add("Ann", 0, 75);
  EXPECT_FALSE(list.ChangedOnDisk());
  std::string failure;
  ASSERT_TRUE(list.Reload(nullptr, &failure)) << failure;
  EXPECT_FALSE(list.ChangedOnDisk());
  vex::testing::WriteFile(path, "Owner 100\nBob 75\n");
  EXPECT_TRUE(list.ChangedOnDisk());
  std::string reason;
  ASSERT_TRUE(list.Save(&failure, &reason)) << failure;
  EXPECT_FALSE(list.ChangedOnDisk());
  std::filesystem::remove(path);
  EXPECT_TRUE(list.ChangedOnDisk());
  // Another path: nothing of that file was read yet.
  list.SetPath(dir.File("other.lst"));
  vex::testing::WriteFile(dir.File("other.lst"), "Carl 20\n");
  EXPECT_FALSE(list.ChangedOnDisk());
}

}  // namespace
}  // namespace vex
