// The bot holds the account and access passwords in its memory: the
// process marks itself non-dumpable, so that no core dump is written and no
// other process of its user may read that memory.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_support.h"
#include "gtest/gtest.h"

namespace vex::e2e {
namespace {

TEST(SecretsE2eTest, TheProcessIsNotDumpable) {
  // Only a process of another user shows it: the kernel gives a
  // non-dumpable process's /proc entries to root.
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run the bot as nobody";
  }
  ScriptedServer server("127.0.0.37");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", BasicConfig(server.address()));
  bot.WriteFile("users.lst", "Owner 100\n");
  std::filesystem::permissions(bot.workDir(), std::filesystem::perms::all);
  for (const char* name : {"Vex.cfg", "users.lst"}) {
    std::filesystem::permissions(bot.workDir() / name,
                                 std::filesystem::perms::all);
  }
  ASSERT_TRUE(bot.Start(
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}))
      << bot.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly))
      << Printable(bot.Log()) << bot.Stderr();
  struct stat fds {};
  ASSERT_EQ(stat(("/proc/" + std::to_string(bot.pid()) + "/fd").c_str(), &fds),
            0);
  EXPECT_EQ(fds.st_uid, 0u) << "the bot's /proc entries belong to its user";
}

}  // namespace
}  // namespace vex::e2e
