// Kills a process in the middle of saving the user list, again and again,
// and checks that the file always holds one whole list.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/bot_fixture.h"
#include "support/fake_platform.h"
#include "users/user_list_file.h"

namespace vex {

namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::ReadFile;
using ::vex::testing::TempDir;

using Entries = std::vector<std::pair<std::string, int>>;

Entries EntriesOf(const UserList& list) {
  Entries entries;
  for (const UserEntry& entry : list.Entries()) {
    entries.emplace_back(entry.name, entry.level);
  }
  return entries;
}

// Everything in `directory` except the file `keep`.
std::vector<std::string> OthersIn(const std::string& directory,
                                  const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(directory)) {
    const std::string name = item.path().filename().string();
    if (name != keep) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A child process saves two different lists to one path by turns until the
// parent kills it at a varying moment. After every kill:
//  - the file holds, byte for byte, one of the two lists as a whole save
//    writes it, and loads as that list;
//  - the backup of the file replaced, once there, is one of them too;
//  - besides these there are at most the temporary files of the one save
//    that the kill interrupted (the list's and the backup's). Temporary
//    files of earlier interrupted saves must not pile up.
// At the end a save by the parent leaves the file and its backup alone in
// the directory.
TEST(SaveCrashTest, KilledSaveLeavesOneWholeListAndNoPileOfTemporaries) {
  constexpr int kRounds = 50;
  TempDir dir;
  FakePlatform platform;
  const std::string path = dir.File("users.lst");

  UserList small(platform);
  small.Add("*lamer*", 0, 0);
  small.Add("ann", 0, 100);
  small.Add("bob", 0, 75);
  UserList large(platform);
  for (int i = 0; i < 50; ++i) {
    large.Add("user" + std::to_string(i) + std::string(40, 'x'), 0, i);
  }
  const UserList* lists[] = {&small, &large};

  std::string bytes[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(SaveUserList(*lists[i], path, nullptr), 1);
    bytes[i] = ReadFile(path);
  }
  ASSERT_NE(bytes[0], bytes[1]);

  // How many saves the child has finished; shared across the fork.
  void* shared =
      ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
             MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* finished = new (shared) std::atomic<long>(0);

  std::mt19937 random(20261207);
  int interruptedSaves = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    finished->store(0);
    const long savesBeforeKill =
        std::uniform_int_distribution<long>(0, 4)(random);
    const useconds_t delay =
        std::uniform_int_distribution<useconds_t>(0, 600)(random);

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      for (long i = 0;; ++i) {
        if (SaveUserList(*lists[(i + round) % 2], path, nullptr) != 1) {
          ::_exit(1);
        }
        finished->store(i + 1);
      }
    }

    int status = 0;
    bool reaped = false;
    while (finished->load() < savesBeforeKill) {
      if (::waitpid(child, &status, WNOHANG) == child) {
        reaped = true;
        break;
      }
      ::usleep(20);
    }
    ::usleep(delay);
    if (!reaped) {
      ::kill(child, SIGKILL);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saving child ended by itself, status " << status;

    const std::string now = ReadFile(path);
    ASSERT_TRUE(now == bytes[0] || now == bytes[1])
        << "the file holds neither list whole: " << now.size() << " bytes";
    UserList loaded(platform);
    ASSERT_EQ(LoadUserList(loaded, path, nullptr, nullptr), 1);
    EXPECT_EQ(EntriesOf(loaded), EntriesOf(now == bytes[0] ? small : large));

    // The backup, once there, is a whole list too; at most one temporary
    // file of the list and one of the backup are left.
    std::vector<std::string> others = OthersIn(dir.path(), "users.lst");
    if (std::erase(others, "users.lst.bak") == 1) {
      const std::string backup = ReadFile(path + ".bak");
      EXPECT_TRUE(backup == bytes[0] || backup == bytes[1])
          << "the backup holds neither list whole: " << backup.size()
          << " bytes";
    }
    ASSERT_LE(others.size(), 2u)
        << "temporary files pile up: " << ::testing::PrintToString(others);
    for (const std::string& other : others) {
      EXPECT_TRUE(other == "users.lst.tmp" || other == "users.lst.bak.tmp")
          << other;
    }
    if (!others.empty()) ++interruptedSaves;
  }
  ::munmap(shared, sizeof(std::atomic<long>));

  // A later save clears whatever an interrupted one left behind.
  ASSERT_EQ(SaveUserList(small, path, nullptr), 1);
  EXPECT_EQ(ReadFile(path), bytes[0]);
  EXPECT_EQ(OthersIn(dir.path(), "users.lst"),
            std::vector<std::string>{"users.lst.bak"});
  RecordProperty("InterruptedSaves", interruptedSaves);
}

}  // namespace

}  // namespace vex
