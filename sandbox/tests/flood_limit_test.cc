/*
 * Tests the flood limit twice: FloodLimit directly, with lines and times passed in, and then the
 * gateway that applies it to clients. Times are plain milliseconds handed over by the test, so
 * nothing has to wait. A line costs units by its length, and the units of the last five seconds
 * are added up: more than four refuse the line, and ten or more disconnect the sender. Refused
 * lines add to the sum as well.
 */
#include "flood_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;
using Verdict = FloodLimit::Verdict;

// A line as the client sends it and the units it must cost.
struct WeightCase {
  std::string line;
  int weight;
};

class FloodLimitWeights : public ::testing::TestWithParam<WeightCase> {};

TEST_P(FloodLimitWeights, OneUnitPerStartedFortyCharactersEmotesTwice) {
  EXPECT_EQ(FloodLimit::Weight(GetParam().line), GetParam().weight)
      << GetParam().line;
}

// Forty characters cost 1 unit and the forty-first starts a second. The command word counts
// towards the length: "/me " with 37 characters makes 41, which is 2 units, doubled to 4 for an
// emote. "/meow" costs 1, so the command must match as a whole word, though in either case.
INSTANTIATE_TEST_SUITE_P(
    Table, FloodLimitWeights,
    ::testing::Values(WeightCase{"a", 1}, WeightCase{std::string(40, 'x'), 1},
                      WeightCase{std::string(41, 'x'), 2},
                      WeightCase{std::string(160, 'x'), 4},
                      WeightCase{std::string(161, 'x'), 5},
                      WeightCase{"/w Ann hi", 1}, WeightCase{"/me hi", 2},
                      WeightCase{"/ME hi", 2}, WeightCase{"/emote hi", 2},
                      WeightCase{"/me " + std::string(37, 'x'), 4},
                      WeightCase{"/meow", 1}));

// One line sent at a given time in milliseconds, with the verdict expected for it.
struct Sent {
  Millis at;
  int length;  // of a talk line
  Verdict verdict;
};

struct SequenceCase {
  const char* description;
  std::vector<Sent> sent;
};

class FloodLimitSequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(FloodLimitSequences, JudgeEachLine) {
  // The same limiter judges the whole sequence, so each verdict depends on the lines before it,
  // refused ones included.
  FloodLimit limit;
  int n = 0;
  for (const Sent& sent : GetParam().sent) {
    EXPECT_EQ(limit.Count(std::string(sent.length, 'x'), sent.at), sent.verdict)
        << GetParam().description << ", line " << ++n;
  }
}

const Verdict kPass = Verdict::kPass;
const Verdict kRefuse = Verdict::kRefuse;
const Verdict kDisconnect = Verdict::kDisconnect;

// Times are cut to whole seconds: 900 counts as second 0, which still weighs at 4999 (second 4)
// but no longer at 5000 (second 5). In the 85-character case each line costs 3 units, so the sum
// runs 3, 6, 9 and 12: pass, two refusals, then the disconnect. One short line every two seconds
// never has more than three in the window.
INSTANTIATE_TEST_SUITE_P(
    Table, FloodLimitSequences,
    ::testing::Values(
        SequenceCase{"four units pass at once, the fifth is refused",
                     {{0, 10, kPass},
                      {0, 10, kPass},
                      {0, 10, kPass},
                      {0, 10, kPass},
                      {0, 10, kRefuse}}},
        SequenceCase{"refused lines count: one a second stays refused",
                     {{0, 10, kPass},
                      {1000, 10, kPass},
                      {2000, 10, kPass},
                      {3000, 10, kPass},
                      {4000, 10, kRefuse},
                      {5000, 10, kRefuse},
                      {6000, 10, kRefuse}}},
        SequenceCase{
            "the window is five whole seconds",
            {{900, 160, kPass}, {4999, 10, kRefuse}, {5000, 10, kPass}}},
        SequenceCase{"one every two seconds never trips",
                     {{0, 40, kPass},
                      {2000, 40, kPass},
                      {4000, 40, kPass},
                      {6000, 40, kPass},
                      {8000, 40, kPass},
                      {10000, 40, kPass}}},
        SequenceCase{"a line of 161 characters never passes",
                     {{0, 161, kRefuse}, {60000, 161, kRefuse}}},
        SequenceCase{"four 85-character lines, two at once, then one every "
                     "two seconds",
                     {{0, 85, kPass},
                      {0, 85, kRefuse},
                      {2000, 85, kRefuse},
                      {4000, 85, kDisconnect}}},
        SequenceCase{
            "ten units at once disconnect",
            {{0, 160, kPass}, {0, 160, kRefuse}, {0, 80, kDisconnect}}}));

// The default settings have the limit switched on. A harness built without settings does not apply
// it, as the last test shows.
GatewaySettings WithFloodLimit() { return GatewaySettings(); }

TEST(GatewayFloodTest, RefusesTalkAndCommandsOverTheQuotaAndCutsOffAtTen) {
  GatewayHarness harness(Accounts(), WithFloodLimit());
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.SetTime(10000);
  // Three talk lines and the first whisper use up the four units. The next two lines are units
  // five and six: both are refused, yet they count towards the ten.
  for (int i = 0; i < 3; ++i) harness.Send(robo, "one unit");
  harness.Send(robo, "/w Ann one");
  harness.Send(robo, "refused talk");
  harness.Send(robo, "/w Ann refused");
  // Refused talk gets one error line, a refused command two, so two refusals make three errors
  // here.
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1010 WHISPER Ann 0000 \"one\"",
                   "1019 ERROR \"Your message quota has been exceeded!\"",
                   "1019 ERROR \"Your message quota has been exceeded!\"",
                   "1019 ERROR \"You are sending commands too quickly.\""}));
  EXPECT_EQ(harness.Lines(ann).size(), 4u);  // three talk lines, one whisper
  EXPECT_FALSE(harness.Closed(robo));

  // Four more units: the tenth closes the connection without a word.
  harness.SetTime(14999);
  // The clock now stands in second 14, less than five after second 10, so the six earlier units
  // still count and these three raise the sum to nine. One second later they would have expired
  // and these lines would pass.
  for (int i = 0; i < 3; ++i) harness.Send(robo, "more");
  EXPECT_FALSE(harness.Closed(robo));
  harness.Send(robo, "the tenth");
  EXPECT_TRUE(harness.Closed(robo));
  EXPECT_EQ(harness.Lines(robo),
            Lines(3, "1019 ERROR \"Your message quota has been exceeded!\""));
  // The three lines just refused never reached Ann; she sees only that Robo left.
  EXPECT_EQ(harness.Lines(ann), Lines{"1003 LEAVE Robo 0002"});
  EXPECT_FALSE(harness.gateway().IsLoggedIn(robo));
  const Lines transcript = harness.Transcript();
  ASSERT_GE(transcript.size(), 2u);
  EXPECT_EQ(Lines(transcript.end() - 3, transcript.end()),
            (Lines{"Robo was disconnected for flooding", "[Main] Robo left",
                   "Robo logged off"}));
  // Nothing it sends afterwards is taken.
  harness.Send(robo, "still here?");
  EXPECT_TRUE(harness.Lines(ann).empty());
}

TEST(GatewayFloodTest, TalkOverTwoHundredCharactersHitsTheLineLengthQuota) {
  GatewayHarness harness(Accounts(), WithFloodLimit());
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.SetTime(10000);
  // This line would also cost 6 units, but only the length error comes back, so the length is
  // judged first and one refusal gives one message.
  harness.Send(robo, std::string(201, 'x'));
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1019 ERROR \"Your line length quota has been exceeded!\""});
  // Ten seconds later the first line no longer weighs. The 161 characters are within the length
  // limit but cost 5 units, one more than may pass even with nothing else in the window.
  harness.SetTime(20000);
  harness.Send(robo, std::string(161, 'x'));
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1019 ERROR \"Your message quota has been exceeded!\""});
  EXPECT_TRUE(harness.Lines(ann).empty());
}

TEST(GatewayFloodTest, SimulatedUsersAndASandboxWithoutTheLimitAreNotHeld) {
  GatewayHarness limited(Accounts(), WithFloodLimit());
  const ClientId robo = limited.Enter("Robo");
  ASSERT_TRUE(limited.gateway().JoinSimulated("Ann", "Main").ok());
  limited.Discard();
  // At 3 units a line this adds up to 60, far beyond the ten that would cut off a connected
  // client, yet Robo receives each of the twenty.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(limited.gateway().ActAs("Ann", std::string(100, 'a')).ok());
  }
  EXPECT_EQ(limited.Lines(robo).size(), 20u);

  GatewayHarness unlimited;
  const ClientId bob = unlimited.Enter("Bob");
  const ClientId eve = unlimited.Enter("Eve");
  // These lines are also longer than 200 characters, so their arrival shows that the length quota
  // is off together with the message quota.
  for (int i = 0; i < 20; ++i) unlimited.Send(bob, std::string(250, 'b'));
  EXPECT_EQ(unlimited.Lines(eve).size(), 20u);
  EXPECT_TRUE(unlimited.Lines(bob).empty());
  EXPECT_FALSE(unlimited.Closed(bob));
}

}  // namespace
}  // namespace sandbox
