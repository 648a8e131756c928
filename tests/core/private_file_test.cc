// The files the bot makes, Vex.log and Vex.lock, are its owner's alone
// whatever the umask; a file that exists keeps the mode its owner gave it.

#include "core/private_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "bot/chat_client.h"
#include "core/instance_lock.h"
#include "support/bot_fixture.h"
#include "support/fake_platform.h"
#include "support/file_mode.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::ModeOf;
using ::vex::testing::TempDir;
using ::vex::testing::Umask;
using ::vex::testing::WriteFile;

TEST(PrivateFileTest, TheLogAndTheLockAreMadeForTheOwnerAlone) {
  for (const mode_t mask : {mode_t{022}, mode_t{0}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    TempDir dir;
    const Umask umask(mask);
    FakePlatform platform;
    ChatClient client(platform);
    const std::string log = dir.File("Vex.log");
    ASSERT_EQ(client.OpenLog(log.c_str()), 1);
    EXPECT_EQ(ModeOf(log), 0600u);
    // A rotation: the fresh log is made the same way.
    std::filesystem::rename(log, log + ".1");
    ASSERT_EQ(client.ReopenLog(), 1);
    EXPECT_EQ(ModeOf(log), 0600u);
    EXPECT_EQ(client.Log("still writable"), 1);

    InstanceLock lock;
    std::string problem;
    const std::string lockPath = dir.File("Vex.lock");
    ASSERT_EQ(lock.Acquire(lockPath, 42, &problem),
              InstanceLock::Outcome::kHeld)
        << problem;
    EXPECT_EQ(ModeOf(lockPath), 0600u);
  }
}

// A lock that cannot be made says why it could not be made, not why the
// read-only open after it failed.
TEST(PrivateFileTest, ALockThatCannotBeMadeSaysWhy) {
  // sysfs lets nobody make a file, root neither; where it is not mounted
  // there is no such directory at hand.
  const std::string path = "/sys/kernel/Vex.lock";
  const int probe = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  const int error = errno;
  if (probe >= 0) ::close(probe);
  if (probe >= 0 || error != EACCES) {
    GTEST_SKIP() << "no directory refuses new files here";
  }
  InstanceLock lock;
  std::string problem;
  EXPECT_EQ(lock.Acquire(path, 42, &problem),
            InstanceLock::Outcome::kUnlockable);
  EXPECT_EQ(problem, path + ": cannot create: Permission denied");
}

TEST(PrivateFileTest, AFileThatExistsKeepsItsMode) {
  TempDir dir;
  const Umask umask(022);
  const std::string log = dir.File("Vex.log");
  const std::string lockPath = dir.File("Vex.lock");
  for (const std::string& path : {log, lockPath}) {
    WriteFile(path, "");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  }
  FakePlatform platform;
  ChatClient client(platform);
  ASSERT_EQ(client.OpenLog(log.c_str()), 1);
  InstanceLock lock;
  std::string problem;
  ASSERT_EQ(lock.Acquire(lockPath, 42, &problem), InstanceLock::Outcome::kHeld);
  EXPECT_EQ(ModeOf(log), 0644u);
  EXPECT_EQ(ModeOf(lockPath), 0644u);
}

TEST(PrivateFileTest, ALinkToAFileNotThereYetMakesIt) {
  TempDir dir;
  const std::string target = dir.File("elsewhere.log");
  const std::string log = dir.File("Vex.log");
  std::filesystem::create_symlink(target, log);
  FakePlatform platform;
  ChatClient client(platform);
  ASSERT_EQ(client.OpenLog(log.c_str()), 1);
  client.Log("through the link");
  EXPECT_TRUE(std::filesystem::is_regular_file(target));
  EXPECT_EQ(ModeOf(target) & 077, 0u);
}

}  // namespace
}  // namespace vex
