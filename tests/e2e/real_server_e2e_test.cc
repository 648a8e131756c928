// The real bot against vex-sandbox, which behaves as a real server of the
// gateway does: a refused login, rights that cannot ban, the flood limit,
// kicks and bans of the bot, and commands the server refuses. Each scenario
// is a sandbox script in tests/e2e/scenarios/ that fails unless every
// expectation in it is met.

#include <sys/wait.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/sandbox_scenario.h"
#include "gtest/gtest.h"

namespace vex::e2e {
namespace {

const Scenario kScenarios[] = {
    {"temporary_operator_kicks.script",
     "127.0.0.30",
     "Robo secretpw\n",
     "*lamer* 0\n",
     kRealServerSettings,
     60,
     {"The ban of xLamerx did not take; kicking instead."}},
    {"administrator_bans.script",
     "127.0.0.31",
     "Robo#admin secretpw\n",
     "*lamer* 0\n",
     kRealServerSettings,
     60,
     {"xLamerx Is on the shitlist ."}},
    {"command_burst.script",
     "127.0.0.32",
     "Robo secretpw\n",
     "Owner 100\n",
     kRealServerSettings,
     240,
     {}},
    {"kicked_returns.script",
     "127.0.0.33",
     "Robo secretpw\nOwner#admin x\n",
     "",
     kRealServerSettings,
     150,
     {"INFO: Robo has been kicked by Owner.",
      "Rejoining the home channel Main (try 1; the next in 10 seconds if "
      "this one fails)."}},
    {.script = "refused_designate.script",
     .address = "127.0.0.34",
     .accounts = "Robo secretpw\n",
     .userList = "Owner 100\n",
     .extraConfig = kRealServerSettings,
     .seconds = 60,
     .logged = {"ERROR: Unknown command."},
     .neverSent = {"Is now my designated heir."}},
    {"refused_join.script",
     "127.0.0.35",
     "Robo secretpw\n",
     "Owner 100\n",
     kRealServerSettings,
     90,
     {}},
};

class RealServerTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(RealServerTest, ScenarioHolds) { ExpectScenarioHolds(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scenarios, RealServerTest,
                         ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           std::string name = info.param.script;
                           return name.substr(0, name.find('.'));
                         });

// A wrong password: the server answers "Login failed." and waits at its
// prompt; the bot says so once, closes, and waits a minute, then two; once
// the account works, the next attempt logs in.
TEST(RealServerLoginTest, AWrongPasswordBacksOffUntilTheAccountWorks) {
  constexpr char kAddress[] = "127.0.0.36";
  BotProcess bot;
  bot.WriteFile("Vex.cfg", BasicConfig(kAddress, kRealServerSettings));
  bot.WriteFile("users.lst", "");
  {
    SandboxProcess refusing;
    const std::string accounts =
        refusing.WriteFile("accounts", "Robo another-password\n");
    ASSERT_TRUE(refusing.Start(
        {"--listen", kAddress, "--accounts", accounts, "--no-console"}))
        << refusing.error();
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(bot.Start()) << bot.error();
    ASSERT_TRUE(bot.WaitForLog(
        "Waiting 60 seconds before the next login attempt.", kPromptly))
        << Printable(bot.Log());
    ASSERT_TRUE(bot.WaitForLog(
        "Waiting 120 seconds before the next login attempt.", seconds(80)))
        << Printable(bot.Log());
  }
  const std::string log = bot.Log();
  EXPECT_EQ(CountOccurrences(log,
                             "Login refused by the server: \"Login "
                             "failed.\"\r\n"),
            2u)
      << Printable(log);
  // Nothing but the login went out: no join for the server to take as the
  // next account name.
  EXPECT_EQ(CountOccurrences(log, "SendNow(): /join"), 0u) << Printable(log);
  EXPECT_EQ(log.find("secretpw"), std::string::npos);

  SandboxProcess accepting;
  const std::string accounts =
      accepting.WriteFile("accounts", "Robo secretpw\n");
  const std::string script =
      accepting.WriteFile("scenario", "wait-login Robo 150\n");
  ASSERT_TRUE(accepting.Start({"--listen", kAddress, "--accounts", accounts,
                               "--script", script, "--no-console"}))
      << accepting.error();
  const std::optional<int> status = accepting.WaitForExit(seconds(160));
  ASSERT_TRUE(status.has_value()) << Printable(bot.Log());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << accepting.Stdout() << "\nbot log:\n"
      << Printable(bot.Log());
  EXPECT_TRUE(bot.WaitForLog("SendNow(): /join Main", kPromptly))
      << Printable(bot.Log());
}

}  // namespace
}  // namespace vex::e2e
