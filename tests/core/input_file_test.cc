// The files the bot reads are bounded: a device, a FIFO or a file past its
// limit is refused before a byte is read, with one line that names the
// file and the limit, and a file that grows past the limit while it is
// read is given up.

#include "core/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config_reader.h"
#include "support/bot_fixture.h"
#include "support/fake_platform.h"
#include "users/user_list_file.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;

constexpr char kConfig[] =
    "username = Robo\npassword = secretpw\nuserlist = users.lst\n";
constexpr char kUserList[] = "Owner 100\n";

// `head`, then comment lines up to exactly `size` bytes.
std::string Padded(std::string head, size_t size) {
  head.reserve(size);
  while (head.size() < size) {
    const size_t length = std::min<size_t>(size - head.size(), 200);
    head += length == 1 ? "\n" : ";" + std::string(length - 2, 'x') + "\n";
  }
  return head;
}

class InputLimitsTest : public ::testing::Test {
 protected:
  // What ReadSettings makes of `path`: "" when it was read, else why not.
  std::string ReadConfig(const std::string& path) {
    Settings read;
    std::string failure;
    if (ReadSettings(
            path.c_str(), &read, [](const std::string&) {}, &failure)) {
      EXPECT_EQ(read.userName, "Robo");
      return "";
    }
    EXPECT_EQ(read.userName, "");
    return failure;
  }
  // What LoadUserList makes of `path`, likewise.
  std::string ReadUserList(const std::string& path) {
    UserList list(platform);
    std::string failure;
    if (LoadUserList(list, path, nullptr, &failure)) {
      EXPECT_EQ(list.LevelOf("Owner"), 100);
      return "";
    }
    EXPECT_EQ(list.Count(), 0);
    return failure;
  }

  TempDir dir;
  FakePlatform platform;
};

TEST_F(InputLimitsTest, EachFileIsReadUpToItsLimitAndNotPast) {
  const std::string config = dir.File("Vex.cfg");
  const std::string userList = dir.File("users.lst");
  struct Case {
    const char* what;
    bool isConfig;
    size_t size;
    std::string failure;
  };
  const Case kCases[] = {
      {"Vex.cfg of 1 MiB", true, kConfigFileLimit, ""},
      {"Vex.cfg a byte larger", true, kConfigFileLimit + 1,
       config + ": larger than 1 MiB; not read"},
      {"user list of 64 MiB", false, kUserListFileLimit, ""},
      {"user list a byte larger", false, kUserListFileLimit + 1,
       userList + ": larger than 64 MiB; not read"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string& path = c.isConfig ? config : userList;
    WriteFile(path, Padded(c.isConfig ? kConfig : kUserList, c.size));
    ASSERT_EQ(std::filesystem::file_size(path), c.size);
    EXPECT_EQ(c.isConfig ? ReadConfig(path) : ReadUserList(path), c.failure);
  }
}

TEST_F(InputLimitsTest, DevicesAndFifosAreRefusedWithoutWaiting) {
  const std::string link = dir.File("zero");
  std::filesystem::create_symlink("/dev/zero", link);
  const std::string fifo = dir.File("fifo");
  // No writer ever comes: an open that waited for one would never return.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), link, fifo}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadConfig(path), path + ": not a regular file; not read");
    EXPECT_EQ(ReadUserList(path), path + ": not a regular file; not read");
  }
}

TEST(InputFileTest, AFileThatHoldsMoreThanItsSizeSaysIsGivenUpAtTheLimit) {
  // The kernel's files report a size of 0 and hold more, as a file that
  // grows while it is read does.
  const std::string path = "/proc/self/status";
  InputFile file;
  ASSERT_TRUE(file.Open(path, 64));
  std::string piece;
  bool cut = false;
  size_t consumed = 0;
  while (file.ReadPiece(255, &piece, &cut)) consumed += piece.size();
  EXPECT_LE(consumed, 64u);
  EXPECT_EQ(file.outcome(), InputFile::Outcome::kTooLarge);
  EXPECT_EQ(file.Problem(), "larger than 64 bytes; not read");

  // Within its limit the same file is read to its end.
  ASSERT_TRUE(file.Open(path, size_t{1} << 20));
  consumed = 0;
  while (file.ReadPiece(255, &piece, &cut)) consumed += piece.size();
  EXPECT_GT(consumed, 64u);
  EXPECT_EQ(file.outcome(), InputFile::Outcome::kRead);
  EXPECT_EQ(file.Problem(), "");
}

}  // namespace
}  // namespace vex
