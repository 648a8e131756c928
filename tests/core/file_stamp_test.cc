// Telling a file that changed on disk from one that did not.

#include "core/file_stamp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;

TEST(FileStampTest, EveryKindOfEditChangesTheStamp) {
  TempDir dir;
  const std::string path = dir.File("users.lst");
  EXPECT_EQ(FileStamp::Of(path).size, -1);
  WriteFile(path, "Owner 100\n");
  const FileStamp first = FileStamp::Of(path);
  EXPECT_EQ(first.size, 10);
  EXPECT_EQ(FileStamp::Of(path), first);  // nothing changed

  // Written in place, its modification time put back as it was.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  WriteFile(path, "Owner 100\nBob 75\n");
  const struct utimbuf times { before.st_atime, before.st_mtime };
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
  const FileStamp inPlace = FileStamp::Of(path);
  EXPECT_NE(inPlace, first);

  // Replaced by another file, as an editor that writes a copy does.
  const std::string copy = dir.File("copy");
  WriteFile(copy, "Owner 100\nBob 75\n");
  std::filesystem::rename(copy, path);
  EXPECT_NE(FileStamp::Of(path), inPlace);

  std::filesystem::remove(path);
  EXPECT_EQ(FileStamp::Of(path), FileStamp{});
}

}  // namespace
}  // namespace vex
