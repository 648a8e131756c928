/*
 * Runs parsed scripts against a gateway inside the test process, with the time passed in as a
 * plain number of milliseconds. The fixture's Load turns script text into a runner and has to come
 * before AdvanceTo, which uses that runner. AdvanceTo hands over what clients sent and were sent
 * since the last call, lets the runner take its steps, and gathers the report lines. A test
 * therefore alternates between acting as a client, moving the clock, and checking the client's
 * lines, the report and the runner's counters.
 */
#include "script_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;

// True when at least one line contains the part anywhere in it, so a test can leave out the rest
// of a report line.
bool Mentions(const Lines& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(part) != std::string::npos;
  });
}

// A runner on a gateway, driven with a clock the test sets by hand.
class ScriptRunnerTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE returns from the function it stands in, which is why this is void; after a parse
  // error no runner is created.
  void Load(const char* text) {
    std::vector<Step> steps;
    const Status status = ParseScript(text, "s", &steps);
    ASSERT_TRUE(status.ok()) << status.message();
    runner_.emplace(std::move(steps));
  }

  // Heard and told lines go in before Advance, so they count at time `now`. Lines that Advance
  // itself causes reach the runner on the next call. Report lines pile up in report_ over all
  // calls, and the rest of the transcript is discarded.
  void AdvanceTo(Millis now) {
    for (const Heard& heard : harness_.TakeHeard()) runner_->Hear(heard);
    for (const Heard& told : harness_.TakeTold()) runner_->Tell(told);
    runner_->Advance(now, harness_.gateway());
    for (std::string& line : harness_.Transcript()) {
      if (line.rfind("[script]", 0) == 0) report_.push_back(std::move(line));
    }
  }

  GatewayHarness harness_;
  std::optional<ScriptRunner> runner_;
  Lines report_;
};

TEST_F(ScriptRunnerTest, SimulatedUsersLookLikeClientsAndExpectationsAreMet) {
  Load(
      "wait-login Robo\n"
      "join Ann\n"
      "say Ann hi Robo\n"
      "expect Robo \"hello Ann\" 5\n"
      "whisper Ann Robo validate secret\n"
      "emote Ann waves\n"
      "leave Ann\n");
  // No client has logged in yet, so the script stands at its first step and Ann has not joined.
  AdvanceTo(0);
  EXPECT_FALSE(runner_->finished());
  EXPECT_FALSE(harness_.gateway().HasSimulated("Ann"));

  const ClientId robo = harness_.Enter("Robo");
  AdvanceTo(100);
  EXPECT_EQ(harness_.Lines(robo),
            (Lines{"1002 JOIN Ann 0010 [CHAT]", "1009 USER Ann 0000",
                   "1009 USER Ann 0000", "1005 TALK Ann 0000 \"hi Robo\""}));
  EXPECT_FALSE(runner_->finished());
  // The wait was met at 100 and the steps up to the expect ran in the same call, so its deadline
  // is 100 + 5000 = 5100.
  EXPECT_EQ(runner_->deadline(), 5100);

  // The expected text "hello Ann" need only occur somewhere in the line sent.
  harness_.Send(robo, "Ann: hello Ann!");
  AdvanceTo(200);
  EXPECT_EQ(harness_.Lines(robo),
            (Lines{"1004 WHISPER Ann 0000 \"validate secret\"",
                   "1023 EMOTE Ann 0000 \"waves\"", "1003 LEAVE Ann 0000"}));
  EXPECT_TRUE(runner_->finished());
  EXPECT_TRUE(runner_->succeeded());
  // The wait-login is reported as met too, but it is not counted as an expectation.
  EXPECT_EQ(runner_->expectations_met(), 1);
  EXPECT_EQ(report_,
            (Lines{"[script] line 1: wait-login Robo: met (Robo is in Main)",
                   "[script] line 4: expect Robo \"hello Ann\" 5: met",
                   "[script] finished: 1 of 1 expectations met, 0 failures; "
                   "success"}));
}

TEST_F(ScriptRunnerTest, ReportsTakeTheirPlaceInTheTranscript) {
  Load("join Ann\nexpect Robo hi 5\nleave Ann\n");
  const ClientId robo = harness_.Enter("Robo");
  // Advance is called directly, because AdvanceTo would take the transcript and keep just its
  // script lines, while this test compares the order of all lines.
  runner_->Advance(0, harness_.gateway());
  harness_.Send(robo, "hi Ann");
  for (const Heard& heard : harness_.TakeHeard()) runner_->Hear(heard);
  runner_->Advance(10, harness_.gateway());
  EXPECT_EQ(
      harness_.Transcript(),
      (Lines{"Ann logged in (simulated)", "[Main] Ann joined",
             "[Main] <Robo> hi Ann", "[script] line 2: expect Robo hi 5: met",
             "[Main] Ann left", "Ann logged off",
             "[script] finished: 1 of 1 expectations met, 0 failures; "
             "success"}));
}

TEST_F(ScriptRunnerTest, MissedExpectationIsReportedAndTheScriptGoesOn) {
  Load(
      "join Ann\n"
      "expect Robo \"never said\" 5\n"
      "say Ann still here\n");
  const ClientId robo = harness_.Enter("Robo");
  AdvanceTo(0);
  AdvanceTo(4999);
  EXPECT_FALSE(runner_->finished());
  // Takes the lines about Ann's join away, so that the comparison below sees the talk alone.
  harness_.Lines(robo);
  // The limit is exact: still waiting at 4999, missed at 5000. The same call then goes on to the
  // say step.
  AdvanceTo(5000);
  EXPECT_TRUE(runner_->finished());
  EXPECT_FALSE(runner_->succeeded());
  EXPECT_EQ(harness_.Lines(robo), Lines{"1005 TALK Ann 0000 \"still here\""});
  EXPECT_TRUE(Mentions(
      report_,
      "[script] line 2: expect Robo \"never said\" 5: MISSED within 5000 ms"));
  EXPECT_TRUE(Mentions(report_, "0 of 1 expectations met, 1 failure; FAILED"));
}

TEST_F(ScriptRunnerTest, LinesSentBeforeTheExpectStillCountOnceEach) {
  Load(
      "pause 1\n"
      "expect Robo Yo! 5\n"
      "expect Robo Yo! 5\n");
  const ClientId robo = harness_.Enter("Robo");
  AdvanceTo(0);
  // The runner hears this at 1000, in the call that also ends the pause. The first expect uses it
  // up, so the second, which starts at 1000, needs the line sent afterwards.
  harness_.Send(robo, "Yo!");  // during the pause
  AdvanceTo(1000);
  // The first expectation took the line; the second waits for another.
  EXPECT_FALSE(runner_->finished());
  EXPECT_EQ(runner_->expectations_met(), 1);
  harness_.Send(robo, "Yo! again");
  AdvanceTo(1500);
  EXPECT_TRUE(runner_->finished());
  EXPECT_TRUE(runner_->succeeded());
}

TEST_F(ScriptRunnerTest, MissedLoginEndsTheScript) {
  Load(
      "wait-login Robo 10\n"
      "join Ann\n");
  AdvanceTo(0);
  // Ten seconds after the start the wait fails. Unlike a missed expect, this stops the script, so
  // the join never runs.
  AdvanceTo(10000);
  EXPECT_TRUE(runner_->finished());
  EXPECT_FALSE(runner_->succeeded());
  EXPECT_FALSE(harness_.gateway().HasSimulated("Ann"));
  EXPECT_TRUE(Mentions(report_, "line 1: wait-login Robo 10: MISSED"));
}

TEST_F(ScriptRunnerTest, WaitLoginNeedsAJoinedClientNotASimulatedUser) {
  Load("join Robo\nwait-login Robo 1\n");
  AdvanceTo(0);
  AdvanceTo(1000);
  EXPECT_FALSE(runner_->succeeded());
}

TEST_F(ScriptRunnerTest, ExpectNoneFailsOnTheLineAndPassesOnSilence) {
  Load(
      "expect-none Robo \"Yo!\" 3\n"
      "expect-none Robo \"ban\" 3\n");
  const ClientId robo = harness_.Enter("Robo");
  AdvanceTo(0);
  AdvanceTo(2999);
  EXPECT_EQ(runner_->failures(), 0);
  AdvanceTo(3000);  // the first passed; the second starts now
  // The second step began at 3000 and would pass at 6000. The line contains "ban", so the step
  // fails at 3100 without waiting for its limit. Commands count as lines sent, just like talk.
  harness_.Send(robo, "/ban Ann");
  AdvanceTo(3100);
  EXPECT_TRUE(runner_->finished());
  EXPECT_EQ(runner_->failures(), 1);
  EXPECT_EQ(runner_->expectations_met(), 1);
  EXPECT_TRUE(Mentions(report_, "MISSED: Robo sent \"/ban Ann\""));
}

TEST_F(ScriptRunnerTest, PauseFollowsTheClock) {
  Load("pause 2\njoin Ann\n");
  const ClientId robo = harness_.Enter("Robo");
  AdvanceTo(500);
  // A pause runs from the moment its step is reached, not from zero: 500 + 2000 = 2500.
  EXPECT_EQ(runner_->deadline(), 2500);
  AdvanceTo(2499);
  EXPECT_TRUE(harness_.Lines(robo).empty());
  AdvanceTo(2500);
  EXPECT_EQ(harness_.Lines(robo).front(), "1002 JOIN Ann 0010 [CHAT]");
  EXPECT_EQ(runner_->deadline(), std::nullopt);
}

// A script with exactly one failing step, and a part of the transcript line that reports it.
struct FailedStep {
  const char* script;
  const char* report;
};

class ScriptRunnerFailedSteps : public ::testing::TestWithParam<FailedStep> {};

TEST_P(ScriptRunnerFailedSteps, AreReportedAsFailures) {
  std::vector<Step> steps;
  ASSERT_TRUE(ParseScript(GetParam().script, "s", &steps).ok());
  ScriptRunner runner(std::move(steps));
  GatewayHarness harness;
  // Robo must be connected for the row in which a script tries to join a simulated user of that
  // name.
  harness.Enter("Robo");
  runner.Advance(0, harness.gateway());
  EXPECT_TRUE(runner.finished());
  EXPECT_EQ(runner.failures(), 1);
  EXPECT_TRUE(Mentions(harness.Transcript(), GetParam().report))
      << GetParam().script;
}

// No script here waits, so one Advance finishes each. The last row parses without error: talk that
// begins with a slash is refused when the step runs.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptRunnerFailedSteps,
    ::testing::Values(
        FailedStep{"say Nobody hi\n",
                   "FAILED: there is no simulated user Nobody"},
        FailedStep{"leave Nobody\n",
                   "FAILED: there is no simulated user Nobody"},
        FailedStep{"join Robo\n",
                   "FAILED: Robo is a connected client, not a simulated user"},
        FailedStep{"join Ann\nsay Ann /kick Robo\n",
                   "FAILED: talk cannot begin with '/'; use 'as'"}));

TEST_F(ScriptRunnerTest, QuitEndsTheRunEarly) {
  Load("quit\njoin Ann\n");
  AdvanceTo(0);
  EXPECT_TRUE(runner_->finished());
  // Steps left over after a quit do not count against success.
  EXPECT_TRUE(runner_->succeeded());
  EXPECT_FALSE(harness_.gateway().HasSimulated("Ann"));
}

TEST_F(ScriptRunnerTest, ChannelStepChoosesWhereLaterJoinsGo) {
  Load("channel Back Room\njoin Ann\nas Ann /kick Robo\njoin Bob Main\n");
  // The spelling differs from the script's "Back Room", yet both mean one channel, and it keeps
  // the spelling of the client who came first.
  const ClientId robo = harness_.Enter("Robo", "back room");
  AdvanceTo(0);
  // Ann came to Robo's channel (and could not kick him); Bob went to Main.
  EXPECT_EQ(harness_.Lines(robo),
            (Lines{"1002 JOIN Ann 0010 [CHAT]", "1009 USER Ann 0000",
                   "1009 USER Ann 0000"}));
  EXPECT_EQ(harness_.gateway().ChannelOfClient("Robo"), "back room");
  EXPECT_TRUE(runner_->succeeded());
}

TEST_F(ScriptRunnerTest, WaitLoginWaitsForAChannelBeyondTheLobby) {
  Load("wait-login Robo 10\n");
  // Logged in, but not yet in a channel that satisfies wait-login; the /join below provides one.
  const ClientId robo = harness_.LogIn("Robo");
  AdvanceTo(0);
  EXPECT_FALSE(runner_->finished());
  harness_.Send(robo, "/join Home");
  AdvanceTo(100);
  EXPECT_TRUE(runner_->finished());
  EXPECT_TRUE(runner_->succeeded());
  EXPECT_TRUE(Mentions(report_, "met (Robo is in Home)"));
}

TEST_F(ScriptRunnerTest, WaitJoinWaitsForTheCurrentChannelAndGoesOnWhenMissed) {
  Load(
      "join Owner\n"
      "grant Owner admin\n"
      "as Owner /kick Robo\n"
      "wait-join Robo 5\n"
      "pause 1\n"
      "wait-join Robo 5\n"
      "join Ann\n");
  const ClientId robo = harness_.Enter("Robo");
  // One call runs the first three steps, so Robo is already kicked out when the first wait-join
  // starts.
  AdvanceTo(0);
  EXPECT_EQ(harness_.gateway().ChannelOfClient("Robo"), std::nullopt);
  harness_.Send(robo, "/join main");
  AdvanceTo(1000);  // the first wait is met
  EXPECT_EQ(runner_->failures(), 0);
  harness_.Send(robo, "/join Elsewhere");
  AdvanceTo(2000);  // the second starts
  EXPECT_FALSE(runner_->finished());
  // The second wait started at 2000 and ends at 2000 + 5000. A missed wait-join counts as a
  // failure but, unlike wait-login, lets the script go on, so Ann still joins.
  AdvanceTo(7000);
  EXPECT_TRUE(runner_->finished());
  EXPECT_EQ(runner_->failures(), 1);
  EXPECT_TRUE(harness_.gateway().HasSimulated("Ann"));
  EXPECT_TRUE(Mentions(report_,
                       "line 6: wait-join Robo 5: MISSED: Robo is "
                       "in Elsewhere"));
}

TEST_F(ScriptRunnerTest, ExpectToldLooksAtWhatTheClientWasSent) {
  Load(
      "join Ann\n"
      "rule limit 1 Full\n"
      "expect-told Robo \"1002 JOIN Ann\" 5\n"
      "expect-none-told Robo \"quota\" 2\n"
      "expect-told Robo \"The channel is currently full.\" 5\n");
  const ClientId robo = harness_.Enter("Robo");
  // Eve takes the single place before the script sets the limit, so Robo's later /join is refused
  // with the text the last step expects.
  ASSERT_TRUE(harness_.gateway().JoinSimulated("Eve", "Full").ok());
  AdvanceTo(0);
  // Ann's join line was produced by the call at 0 and is handed to the runner here. The
  // expect-none-told step then starts at 10 and passes at 10 + 2000 = 2010.
  AdvanceTo(10);  // Robo was told of Ann
  EXPECT_EQ(runner_->expectations_met(), 1);
  AdvanceTo(2010);
  EXPECT_EQ(runner_->expectations_met(), 2);
  harness_.Send(robo, "/join full");
  AdvanceTo(2100);
  EXPECT_TRUE(runner_->finished());
  EXPECT_TRUE(runner_->succeeded()) << ::testing::PrintToString(report_);
}

}  // namespace
}  // namespace sandbox
