// What leaves the bot, and when, against vex-sandbox with the example
// configuration's flood limit: waiting lines leave by kind, each answer
// whole, every line within what the server takes, and a claim only once the
// server has not refused. Each scenario is a sandbox script in
// tests/e2e/scenarios/ (the wave of shitlisted names is written here) and
// the test reads back every line the bot sent, in order.

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/sandbox_scenario.h"
#include "gtest/gtest.h"

namespace vex::e2e {
namespace {

constexpr char kWhereAnswer[] = "/w Owner I am in channel Main";

// Whatever the bot sent from the first line that begins with `opening` up
// to, not including, the next answer to where.
std::vector<std::string> AnswerUpToWhere(const std::vector<std::string>& sent,
                                         std::string_view opening) {
  const auto first = std::find_if(
      sent.begin(), sent.end(),
      [&](const std::string& line) { return line.starts_with(opening); });
  const auto marker = std::find(first, sent.end(), kWhereAnswer);
  if (first == sent.end() || marker == sent.end()) return {};
  return std::vector<std::string>(first, marker);
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The whole of a level-100 master's help, longer than a line may be.
constexpr std::string_view kHelpAtLevel100 =
    "Your commands at level 100: validate say kick ban unban shutup chatter "
    "where join ignore squelch unsquelch designate useradd userlist userdel "
    "shitadd shitlist shitdel help status seen bans responses - \"help "
    "<command>\" tells more.";

// The longest text the example configuration's quota lets through.
constexpr size_t kLongestText = 160;

void ExpectHelpWrappedWhole(const SandboxRun& run) {
  const std::vector<std::string> answer =
      AnswerUpToWhere(run.sent, "/w Owner Your commands at level 100:");
  ASSERT_EQ(answer.size(), 2u) << "the answer to help:\n"
                               << Listed(answer) << "all sent:\n"
                               << Listed(run.sent);
  std::string joined;
  for (const std::string& line : answer) {
    ASSERT_TRUE(line.starts_with("/w Owner ")) << line;
    const std::string_view text = std::string_view(line).substr(9);
    EXPECT_LE(text.size(), kLongestText) << line;
    // Cut between two words, the blank between them on either side or
    // gone: joined again with one blank, the pieces make the whole.
    if (!joined.empty()) joined += ' ';
    joined += Trimmed(text);
  }
  EXPECT_EQ(joined, kHelpAtLevel100) << Listed(answer);
  EXPECT_TRUE(answer.back().ends_with("- \"help <command>\" tells more."))
      << answer.back();
}

// What long_say.script has the master ask the bot to say.
constexpr std::string_view kLongSay =
    "Tonight the channel holds its monthly meeting at nine: everyone is "
    "welcome, bring your questions about the rules, the bot and the new "
    "regulars, and please be on time, as the talk ends sharp at ten.";

void ExpectLongSayCutAndExplained(const SandboxRun& run) {
  static_assert(kLongSay.size() > kLongestText);
  const std::vector<std::string> answer =
      AnswerUpToWhere(run.sent, kLongSay.substr(0, 20));
  ASSERT_EQ(answer.size(), 2u) << "the text said and what followed:\n"
                               << Listed(answer) << "all sent:\n"
                               << Listed(run.sent);
  EXPECT_EQ(answer[0], kLongSay.substr(0, kLongestText));
  EXPECT_TRUE(answer[1].starts_with("/w Owner ")) << answer[1];
  EXPECT_NE(answer[1].find("160"), std::string::npos) << answer[1];
}

const Scenario kScenarios[] = {
    {.script = "output_classes.script",
     .address = "127.0.0.38",
     .accounts = "Robo#admin secretpw\n",
     .userList = "*lamer* 0\nOwner 100\n",
     .extraConfig = kRealServerSettings,
     .seconds = 120,
     .logged = {},
     .inARow = {"/w Ann How should i know?", "/w Bob How should i know?",
                kWhereAnswer, "/kick Dan", "/ban xLamerA", "/ban xLamerB",
                "/w Cat How should i know?"}},
    {.script = "whole_answers.script",
     .address = "127.0.0.39",
     .accounts = "Robo secretpw\n",
     .userList = "*lamer* 0\nOwner 100\n",
     .extraConfig = kRealServerSettings,
     .seconds = 120,
     .logged = {},
     .inARow = {"/w Owner access List:", "/w Owner Owner 100",
                "/w Owner *lamer* 0", "/w Owner End of Access List.",
                "/w Owner access List:", "/w Owner *lamer* 0",
                "/w Owner End of Access List.", kWhereAnswer, kWhereAnswer}},
    {.script = "wrapped_help.script",
     .address = "127.0.0.40",
     .accounts = "Robo secretpw\n",
     .userList = "Owner 100\n",
     .extraConfig = kRealServerSettings,
     .seconds = 90,
     .logged = {},
     .check = ExpectHelpWrappedWhole},
    {.script = "long_say.script",
     .address = "127.0.0.41",
     .accounts = "Robo secretpw\n",
     .userList = "Owner 100\n",
     .extraConfig = kRealServerSettings,
     .seconds = 90,
     .logged = {},
     .check = ExpectLongSayCutAndExplained},
    {.script = "accepted_designate.script",
     .address = "127.0.0.42",
     .accounts = "Robo secretpw\n",
     .userList = "Owner 100\n",
     .extraConfig = kRealServerSettings,
     .seconds = 60,
     .logged = {},
     .sandboxOptions = {"--designate"},
     .neverSent = {"Server:"}},
};

class OutputPathTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(OutputPathTest, ScenarioHolds) { ExpectScenarioHolds(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scenarios, OutputPathTest,
                         ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           std::string name = info.param.script;
                           return name.substr(0, name.find('.'));
                         });

constexpr int kWaveSize = 300;

std::string WaveName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "xLamer%03d", i);
  return name;
}

void ExpectEveryOneOfTheWaveBanned(const SandboxRun& run) {
  std::set<std::string> banned;
  for (const std::string& line : run.sent) {
    if (line.starts_with("/ban ")) banned.insert(line.substr(5));
  }
  std::vector<std::string> missing;
  for (int i = 1; i <= kWaveSize; ++i) {
    const std::string name = WaveName(i);
    // Sent, and carried out by the server.
    if (banned.erase(name) == 0 ||
        run.transcript.find("] Robo banned " + name) == std::string::npos) {
      missing.push_back(name);
    }
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " not banned:\n"
                               << Listed(missing);
  EXPECT_TRUE(banned.empty()) << "banned besides the wave:\n"
                              << Listed({banned.begin(), banned.end()});
}

// Three hundred shitlisted names join as fast as the sandbox can make them,
// and the bot, an administrator, bans each at its pace (about ten minutes
// in all): a validated master's question is answered within seconds all
// the same, and the bans go on after the answer.
TEST(ShitlistedWaveTest, AMastersWhereIsAnsweredWhileTheBansGoOn) {
  std::string script =
      "wait-login Robo 30\n"
      "join Owner\n"
      "whisper Owner Robo validate letmein\n"
      "expect Robo \"/w Owner Authentication Accepted.\" 15\n"
      "pause 5\n";
  for (int i = 1; i <= kWaveSize; ++i) script += "join " + WaveName(i) + "\n";
  // The bans have begun when the master asks ...
  script += "expect Robo \"/ban " + WaveName(1) + "\" 10\n";
  script += "whisper Owner Robo where\n";
  script += "expect Robo \"" + std::string(kWhereAnswer) + "\" 7\n";
  // ... and go on after the answer.
  script += "expect Robo \"/ban xLamer\" 10\n";
  // The last to join is the last banned; the test then looks for them all.
  script += "expect-told Robo \"" + WaveName(kWaveSize) +
            " has been banned by Robo.\" 720\n";
  const Scenario wave{.script = "a wave of shitlisted joins",
                      .address = "127.0.0.43",
                      .accounts = "Robo#admin secretpw\n",
                      .userList = "*lamer* 0\nOwner 100\n",
                      .extraConfig = kRealServerSettings,
                      .seconds = 800,
                      .logged = {},
                      .check = ExpectEveryOneOfTheWaveBanned};
  ExpectScenarioHolds(wave, script);
}

}  // namespace
}  // namespace vex::e2e
