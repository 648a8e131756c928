// What channel owners expect beyond the first commands, against
// vex-sandbox: bans with a time and a reason lifted on time, also across a
// restart of the bot, the ban list, seen, refusals that say so and the
// owner's own answers.

#include <sys/wait.h>

#include <optional>
#include <string>
#include <thread>

#include "e2e/e2e_support.h"
#include "e2e/sandbox_scenario.h"
#include "gtest/gtest.h"

namespace vex::e2e {
namespace {

// The first two tests hand a sandbox script to ExpectScenarioHolds and name what the bot's log
// must hold. The third starts the sandbox and the bot itself, because it has to stop the bot and
// start it again in the middle of its script. All three log the bot in as Robo with this account
// line.
constexpr char kAccounts[] = "Robo#operator secretpw\n";

TEST(OwnerAdditionsE2eTest, ATimedBanIsListedWhileItHoldsAndLiftedOnTime) {
  ExpectScenarioHolds({.script = "timed_ban.script",
                       .address = "127.0.0.44",
                       .accounts = kAccounts,
                       .userList = "Owner 100\n",
                       .extraConfig = kRealServerSettings,
                       .seconds = 150,
                       .logged = {"The ban of Bob that Owner made is up; "
                                  "lifting it."}});
}

TEST(OwnerAdditionsE2eTest, RefusalsAreToldAndTheOwnersAnswersAnswer) {
  // The logged count follows from botFiles: answers.txt gets one pattern with its answer, so the
  // log must say "1 answer". Another line there changes the expected text too.
  ExpectScenarioHolds(
      {.script = "owner_answers.script",
       .address = "127.0.0.46",
       .accounts = kAccounts,
       .userList = "Owner 100\nAnn 75\n",
       .extraConfig = "opflags = 0x0b\n"
                      "quota = 4 5 40 160\n"
                      "accesspassword = letmein\n"
                      "refusals = tell\n"
                      "responses = answers.txt\n",
       .seconds = 90,
       .logged = {"Read the owner's answers from answers.txt: 1 answer."},
       .neverSent = {"Added Bob"},
       .botFiles = {{"answers.txt", "what is vex* = %n: a channel bot\n"}}});
}

TEST(OwnerAdditionsE2eTest, ATimedBanIsLiftedOnTimeAcrossARestart) {
  SandboxProcess sandbox;
  // After the rejoin the unban must stay out for 45 seconds and then come within 20. A bot that
  // lifted the ban as soon as it started again would fail expect-none, and one that forgot it
  // would fail the expect after it.
  const std::string script = sandbox.WriteFile(
      "scenario",
      "wait-login Robo 30\n"
      "join Owner\n"
      "join Bob\n"
      "whisper Owner Robo validate letmein\n"
      "expect Robo \"/w Owner Authentication Accepted.\" 15\n"
      "whisper Owner Robo ban Bob 1\n"
      "expect Robo \"/ban Bob\" 15\n"
      "expect-told Robo \"Bob has been banned by Robo.\" 10\n"
      // The test stops the bot and starts it again meanwhile.
      "pause 3\n"
      "wait-join Robo 30\n"
      "expect-none Robo \"/unban Bob\" 45\n"
      "expect Robo \"/unban Bob\" 20\n"
      "expect-told Robo \"Bob has been unbanned by Robo.\" 10\n");
  const std::string accounts = sandbox.WriteFile("accounts", kAccounts);
  ASSERT_TRUE(sandbox.Start({"--listen", "127.0.0.45", "--accounts", accounts,
                             "--script", script, "--no-console"}))
      << sandbox.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", BasicConfig("127.0.0.45", kRealServerSettings));
  bot.WriteFile("users.lst", "Owner 100\n");
  // Gives the sandbox a moment to listen before the bot first tries to connect.
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_TRUE(bot.WaitForLog("SendNow(): /ban Bob", seconds(40))) << bot.Log();
  // Read once, without waiting: the ban has to be on disk by the time its command shows in the
  // log, or stopping the bot next could lose it.
  ASSERT_NE(bot.ReadFile("VexB.lst").find("Bob\t"), std::string::npos);

  bot.Signal(SIGTERM);
  const std::optional<int> stopped = bot.WaitForExit(kPromptly);
  ASSERT_TRUE(stopped.has_value());
  EXPECT_TRUE(WIFEXITED(*stopped)) << *stopped;
  // The same BotProcess is started again, so the new run finds the VexB.lst that the first one
  // left.
  ASSERT_TRUE(bot.Start()) << bot.error();

  const std::optional<int> status = sandbox.WaitForExit(seconds(150));
  ASSERT_TRUE(status.has_value()) << sandbox.Stdout() << "\nbot log:\n"
                                  << Printable(bot.Log());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << sandbox.Stdout() << sandbox.Stderr() << "\nbot log:\n"
      << Printable(bot.Log());
  // The tab after the name ties the search to Bob's entry in the list; a lifted ban must be gone
  // from the file too, or a later start would find it again.
  EXPECT_EQ(bot.ReadFile("VexB.lst").find("Bob\t"), std::string::npos)
      << bot.ReadFile("VexB.lst");
}

}  // namespace
}  // namespace vex::e2e
