/*
 * Feeds the gateway input that a well-behaved client would not send and checks that neither other
 * clients nor the transcript show more than they should. The table cases send one raw line from
 * Ann and compare what Robo reads. The other tests call the gateway for ids that are still at the
 * password prompt, already disconnected or never handed out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

struct JunkCase {
  const char* description;
  // A std::string and not a char pointer, because some cases hold NUL bytes; the s suffix on those
  // literals keeps the full length where a plain literal would end at the first NUL.
  std::string sent;
  Lines expected;  // what Robo then gets
};

class GatewayJunkCases : public ::testing::TestWithParam<JunkCase> {};

TEST_P(GatewayJunkCases, ControlBytesNeverReachOtherClients) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Send(ann, GetParam().sent);
  EXPECT_EQ(harness.Lines(robo), GetParam().expected) << GetParam().description;
}

// Only the control bytes themselves go: in the first case 0x1b is dropped but the printable "[0m"
// after it stays, which gives "hithe[0mre".
INSTANTIATE_TEST_SUITE_P(
    Table, GatewayJunkCases,
    ::testing::Values(JunkCase{"NUL and escape bytes are removed",
                               "hi\0the\x1b[0mre\x7f"s,
                               {"1005 TALK Ann 0000 \"hithe[0mre\""}},
                      JunkCase{"a tab becomes a blank",
                               "a\tb",
                               {"1005 TALK Ann 0000 \"a b\""}},
                      JunkCase{"bytes above 0x7f pass as they are",
                               "caf\xc3\xa9",
                               {"1005 TALK Ann 0000 \"caf\xc3\xa9\""}},
                      JunkCase{"a line of control bytes only is no talk",
                               "\0\x01\x02\r"s,
                               {}},
                      JunkCase{"a CR that reaches the gateway is removed",
                               "one\rtwo",
                               {"1005 TALK Ann 0000 \"onetwo\""}},
                      JunkCase{"NUL inside a command",
                               "/me wa\0ves"s,
                               {"1023 EMOTE Ann 0000 \"waves\""}}));

TEST(GatewayBadInputTest, OverLongLinesGetAnErrorOnlyAfterLogin) {
  GatewayHarness harness;
  const ClientId fresh = harness.Connect();
  harness.Send(fresh, "Ann");
  // At the password prompt this must add no bytes and leave the login where it was, so the echo
  // and the prompt are all there is to read.
  harness.gateway().LineTooLong(fresh);
  EXPECT_EQ(harness.Bytes(fresh), "Ann\r\nPassword: ");
  EXPECT_TRUE(harness.gateway().AwaitsPassword(fresh));
  const ClientId robo = harness.Enter("Robo");
  harness.gateway().LineTooLong(robo);
  EXPECT_EQ(harness.Lines(robo), Lines{"1019 ERROR \"Line too long.\""});
}

TEST(GatewayBadInputTest, UnknownAndDepartedClientsAreIgnored) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.gateway().Disconnect(ann);
  // Drops the leave line Robo got from the first Disconnect; what is read below can then come only
  // from the calls on dead ids.
  harness.Discard();
  harness.gateway().Disconnect(ann);
  harness.Send(ann, "hello?");
  harness.gateway().LineTooLong(ann);
  // Relies on two logins not reaching this id. Robo would see a kick line if the command were
  // carried out.
  harness.Send(12345, "/kick Robo");
  harness.gateway().Disconnect(12345);
  EXPECT_TRUE(harness.Lines(robo).empty());
  EXPECT_TRUE(harness.Lines(ann).empty());
  EXPECT_TRUE(harness.Transcript().empty());
}

TEST(GatewayBadInputTest, ClientGoneDuringLoginLeavesNoTrace) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId half = harness.Connect();
  harness.Send(half, "Ann");
  harness.gateway().Disconnect(half);
  EXPECT_TRUE(harness.Lines(robo).empty());
  // Enter has already emptied the transcript, so Robo's own login does not show here.
  EXPECT_TRUE(harness.Transcript().empty());
  // The name was never taken.
  const ClientId ann = harness.LogIn("Ann");
  EXPECT_EQ(harness.gateway().NameOf(ann), "Ann");
}

}  // namespace
}  // namespace sandbox
