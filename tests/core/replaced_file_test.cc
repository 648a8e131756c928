// Files replaced whole: what is left beside them, with and without a
// backup of what they held.

#include "core/replaced_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::ReadFile;
using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(directory)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplacedFileTest, KeepsABackupOnlyWhenAsked) {
  TempDir dir;
  const std::string path = dir.File("bans");
  std::string failure;
  ASSERT_EQ(ReplaceFileContents(path, "one\n", false, &failure), 1) << failure;
  ASSERT_EQ(ReplaceFileContents(path, "two\n", false, &failure), 1) << failure;
  EXPECT_EQ(ReadFile(path), "two\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"bans"});

  ASSERT_EQ(ReplaceFileContents(path, "three\n", true, &failure), 1);
  EXPECT_EQ(ReadFile(path + ".bak"), "two\n");
  EXPECT_EQ(ReadFile(path), "three\n");
}

TEST(ReplacedFileTest, ABackupCutShortByACrashLeavesNoSecondName) {
  TempDir dir;
  const std::string path = dir.File("list");
  WriteFile(path, "now\n");
  // A crash after the backup was made, before the file was replaced: the
  // backup is the file itself, and its temporary name may be left too.
  ASSERT_EQ(::link(path.c_str(), (path + ".bak").c_str()), 0);
  ASSERT_EQ(::link(path.c_str(), (path + ".bak.tmp").c_str()), 0);
  WriteFile(path + ".tmp", "half");
  std::string failure;
  ASSERT_EQ(ReplaceFileContents(path, "next\n", true, &failure), 1) << failure;
  EXPECT_EQ(ReadFile(path), "next\n");
  EXPECT_EQ(ReadFile(path + ".bak"), "now\n");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"list", "list.bak"}));
}

}  // namespace
}  // namespace vex
