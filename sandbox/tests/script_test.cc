/*
 * Checks how script text becomes a list of steps, and what is reported when it cannot. One test
 * parses a script with many forms of step and compares the fields of each result with a table. The
 * others feed in bad lines, alone and together, and compare the complete message with its file
 * name and line numbers. The last asks for a file that does not exist.
 */
#include "script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sandbox {
namespace {

TEST(ScriptTest, ParsesEveryKindOfStep) {
  std::vector<Step> steps;
  const Status status = ParseScript(
      "# Greeting scenario\r\n"
      "channel Clan Vex\n"
      "wait-login Robo\n"
      "join Ann\n"
      "join Bob Other Place\n"
      "\n"
      "say Ann hi Robo\n"
      "emote Ann waves\n"
      "whisper Ann Robo validate secret\n"
      "as Ann /kick Bob\n"
      "pause 0.5\n"
      "expect Robo \"said \"quoted\" text\" 20\n"
      "  expect Robo Yo!\n"
      "expect-none Robo \"Yo!\" 3\n"
      "wait-login Robo 2.25\n"
      "leave Ann\n"
      "wait-join Robo 5\n"
      "expect-told Robo \"2010 NAME\"\n"
      "expect-none-told Robo quota 30\n"
      "grant Robo TempOp\n"
      "rule limit 2 Back Room\n"
      "quit\n",
      "greet.txt", &steps);
  ASSERT_TRUE(status.ok()) << status.message();
  using K = Step::Kind;
  // Fields that a kind of step does not use are listed as empty or 0, so the table also checks
  // that the parser leaves them so.
  struct Expected {
    K kind;
    int line;
    const char* user;
    const char* target;
    const char* text;
    // Seconds become milliseconds: 2.25 gives 2250. Where the script names no time, a wait-login
    // gets 30000, and expect and expect-told get 10000.
    std::int64_t ms;
  } const expected[] = {
      {K::kChannel, 2, "", "", "Clan Vex", 0},
      {K::kWaitLogin, 3, "Robo", "", "", 30000},
      {K::kJoin, 4, "Ann", "", "", 0},
      {K::kJoin, 5, "Bob", "", "Other Place", 0},
      {K::kSay, 7, "Ann", "", "hi Robo", 0},
      {K::kEmote, 8, "Ann", "", "waves", 0},
      {K::kWhisper, 9, "Ann", "Robo", "validate secret", 0},
      {K::kAs, 10, "Ann", "", "/kick Bob", 0},
      {K::kPause, 11, "", "", "", 500},
      {K::kExpect, 12, "Robo", "", "said \"quoted\" text", 20000},
      {K::kExpect, 13, "Robo", "", "Yo!", 10000},
      {K::kExpectNone, 14, "Robo", "", "Yo!", 3000},
      {K::kWaitLogin, 15, "Robo", "", "", 2250},
      {K::kLeave, 16, "Ann", "", "", 0},
      {K::kWaitJoin, 17, "Robo", "", "", 5000},
      {K::kExpectTold, 18, "Robo", "", "2010 NAME", 10000},
      {K::kExpectNoneTold, 19, "Robo", "", "quota", 30000},
      {K::kGrant, 20, "Robo", "", "tempop", 0},
      {K::kRule, 21, "", "", "limit 2 Back Room", 0},
      {K::kQuit, 22, "", "", "", 0},
  };
  // The loop below indexes the table by the number of steps, so a difference in size has to end
  // the test here.
  ASSERT_EQ(steps.size(), std::size(expected));
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].source);
    EXPECT_EQ(steps[i].kind, expected[i].kind);
    EXPECT_EQ(steps[i].line_number, expected[i].line);
    EXPECT_EQ(steps[i].user, expected[i].user);
    EXPECT_EQ(steps[i].target, expected[i].target);
    EXPECT_EQ(steps[i].text, expected[i].text);
    EXPECT_EQ(steps[i].duration_ms, expected[i].ms);
  }
  EXPECT_EQ(steps[10].source, "expect Robo Yo!");
}

// The message is given without the "s.txt:3: " that the test puts in front.
struct BadLine {
  const char* line;
  const char* message;
};

class ScriptBadLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptBadLines, AreReportedWithTheirLineNumber) {
  std::vector<Step> steps;
  const std::string text =
      std::string("# first line\nwait-login Robo\n") + GetParam().line + "\n";
  const Status status = ParseScript(text, "s.txt", &steps);
  ASSERT_FALSE(status.ok()) << GetParam().line;
  EXPECT_EQ(status.message(), std::string("s.txt:3: ") + GetParam().message);
  EXPECT_TRUE(steps.empty());
}

// The rows also pin down what is optional: expect may leave out its seconds, while expect-none and
// expect-none-told may not. A missing right and an unknown one get the same message. The values -1
// and 3601 lie just outside the accepted range of seconds.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptBadLines,
    ::testing::Values(
        BadLine{"sya Ann hi", "unknown command 'sya'"},
        BadLine{"join", "missing user name"},
        BadLine{"join Bad\"Name", "'Bad\"Name' is not a valid user name"},
        BadLine{"join Ann Bad\"Channel",
                "'Bad\"Channel' is not a valid channel name"},
        BadLine{"say Ann", "missing text"},
        BadLine{"whisper Ann", "missing target name"},
        BadLine{"whisper Ann Robo", "missing text"},
        BadLine{"leave Ann Bob", "unexpected 'Bob' at the end"},
        BadLine{"pause", "missing number of seconds"},
        BadLine{"pause soon",
                "'soon' is not a number of seconds from 0 to 3600"},
        BadLine{"pause 3601",
                "'3601' is not a number of seconds from 0 to 3600"},
        BadLine{"pause -1", "'-1' is not a number of seconds from 0 to 3600"},
        BadLine{"pause 2 3", "unexpected '3' at the end"},
        BadLine{"expect Robo", "missing text to expect"},
        BadLine{"expect Robo \"unterminated", "missing closing double quote"},
        BadLine{"expect Robo \"\" 3", "empty text to expect"},
        BadLine{"expect Robo \"x\" 3 4", "unexpected '4' at the end"},
        BadLine{"expect-none Robo \"x\"", "missing number of seconds"},
        BadLine{"wait-login", "missing client name"},
        BadLine{"channel", "missing channel name"},
        BadLine{"expect-none-told Robo \"x\"", "missing number of seconds"},
        BadLine{"wait-join Robo soon",
                "'soon' is not a number of seconds from 0 to 3600"},
        BadLine{"grant Robo",
                "rights are admin, operator, voice, tempop or "
                "none"},
        BadLine{"grant Robo king",
                "rights are admin, operator, voice, "
                "tempop or none"},
        BadLine{"grant Robo admin now", "unexpected 'now' at the end"},
        BadLine{"rule limit x Main",
                "'x' is not a member limit from 0 to 100000"},
        BadLine{"rule closed Main",
                "a channel rule is limit N CHANNEL, operators-only CHANNEL, "
                "restricted CHANNEL or open CHANNEL"},
        BadLine{"quit now", "unexpected 'now' at the end"}));

TEST(ScriptTest, ReportsEveryBadLineAtOnce) {
  std::vector<Step> steps;
  const Status status =
      ParseScript("join Ann\nsya Ann hi\nsay Ann hi\npause x\n", "s", &steps);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(),
            "s:2: unknown command 'sya'\n"
            "s:4: 'x' is not a number of seconds from 0 to 3600");
}

TEST(ScriptTest, MissingFileIsAnError) {
  std::vector<Step> steps;
  const Status status = LoadScript("/nonexistent/vex-sandbox.script", &steps);
  ASSERT_FALSE(status.ok());
  // Just this part of the message is fixed; the rest may change without breaking the test.
  EXPECT_NE(status.message().find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace sandbox
