#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts.h"
#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;

TEST(GatewayLoginTest, BannerLinesDoNotBeginWithADigit) {
  Gateway gateway;
  const ClientId id = gateway.Connect();
  const std::vector<Delivery> banner = gateway.TakeDeliveries();
  ASSERT_GE(banner.size(), 2u);
  for (const Delivery& line : banner) {
    EXPECT_EQ(line.to, id);
    EXPECT_FALSE(line.line[0] >= '0' && line.line[0] <= '9') << line.line;
    EXPECT_EQ(line.line.substr(line.line.size() - 2), "\r\n");
  }
}

struct LoginCase {
  const char* description;
  const char* accounts;  // null: no accounts file
  Lines sent;
  Lines expected;
  bool closed;
};

class GatewayLoginCases : public ::testing::TestWithParam<LoginCase> {};

TEST_P(GatewayLoginCases, AnswersTheLogin) {
  const LoginCase& c = GetParam();
  Accounts accounts;
  if (c.accounts != nullptr) {
    ASSERT_TRUE(Accounts::Parse(c.accounts, "accounts", &accounts).ok());
  }
  GatewayHarness harness(std::move(accounts));
  const ClientId id = harness.Connect();
  for (const std::string& line : c.sent) harness.Send(id, line);
  EXPECT_EQ(harness.Lines(id), c.expected) << c.description;
  EXPECT_EQ(harness.Closed(id), c.closed) << c.description;
  EXPECT_EQ(harness.gateway().IsLoggedIn(id), !c.closed) << c.description;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayLoginCases,
    ::testing::Values(
        LoginCase{"open: the bot's login bytes, CR kept by the caller",
                  nullptr,
                  {"\x03\x04Robo\r", "secret\r"},
                  {"2010 NAME Robo"},
                  false},
        LoginCase{"open: a person typing the name",
                  nullptr,
                  {"Ann", ""},
                  {"2010 NAME Ann"},
                  false},
        LoginCase{"open: 0x03 alone before the name",
                  nullptr,
                  {"\x03"
                   "Ann",
                   "x"},
                  {"2010 NAME Ann"},
                  false},
        LoginCase{"open: empty lines before the name are skipped",
                  nullptr,
                  {"", "  ", "Ann", "x"},
                  {"2010 NAME Ann"},
                  false},
        LoginCase{"accounts: right password",
                  "# comment\nRobo secret\n",
                  {"\x03\x04Robo", "secret"},
                  {"2010 NAME Robo"},
                  false},
        LoginCase{"accounts: name in another case",
                  "Robo secret\n",
                  {"robo", "secret"},
                  {"2010 NAME robo"},
                  false},
        LoginCase{"accounts: wrong password",
                  "Robo secret\n",
                  {"\x03\x04Robo", "Secret"},
                  {"1019 ERROR \"Incorrect password.\""},
                  true},
        LoginCase{"accounts: unknown account",
                  "Robo secret\n",
                  {"Bob", "secret"},
                  {"1019 ERROR \"Account does not exist.\""},
                  true},
        LoginCase{"lines after a refusal are ignored",
                  "Robo secret\n",
                  {"Robo", "bad", "/join Main", "hi"},
                  {"1019 ERROR \"Incorrect password.\""},
                  true},
        LoginCase{"a name with a double quote",
                  nullptr,
                  {"Bad\"Name"},
                  {"1019 ERROR \"Invalid account name.\""},
                  true},
        LoginCase{"a name with '#'",
                  nullptr,
                  {"Robo#2"},
                  {"1019 ERROR \"Invalid account name.\""},
                  true},
        LoginCase{"a name with a blank",
                  nullptr,
                  {"Two words"},
                  {"1019 ERROR \"Invalid account name.\""},
                  true}));

TEST(GatewayLoginTest, ASecondLoginOfANameGetsTheNextFreeNumber) {
  GatewayHarness harness;
  const ClientId first = harness.LogIn("Robo");
  const ClientId second = harness.Connect();
  harness.Send(second, "\x03\x04robo");
  harness.Send(second, "pw");
  EXPECT_EQ(harness.Lines(second), Lines{"2010 NAME robo#2"});
  const ClientId third = harness.Connect();
  harness.Send(third, "Robo");
  harness.Send(third, "pw");
  EXPECT_EQ(harness.Lines(third), Lines{"2010 NAME Robo#3"});

  harness.gateway().Disconnect(first);
  const ClientId fourth = harness.Connect();
  harness.Send(fourth, "Robo");
  harness.Send(fourth, "pw");
  EXPECT_EQ(harness.Lines(fourth), Lines{"2010 NAME Robo"});
}

TEST(GatewayLoginTest, LoginTimeoutClosesOnlyClientsNotLoggedIn) {
  GatewayHarness harness;
  const ClientId waiting = harness.Connect();
  harness.Send(waiting, "Ann");  // name given, password still missing
  const ClientId online = harness.LogIn("Robo");
  harness.gateway().LoginTimedOut(waiting);
  harness.gateway().LoginTimedOut(online);
  EXPECT_EQ(harness.Lines(waiting), Lines{"1019 ERROR \"Login timed out.\""});
  EXPECT_TRUE(harness.Closed(waiting));
  EXPECT_TRUE(harness.Lines(online).empty());
  EXPECT_FALSE(harness.Closed(online));
}

TEST(GatewayLoginTest, HearsLinesAfterLoginButNeverThePassword) {
  GatewayHarness harness;
  const ClientId id = harness.Connect();
  harness.Send(id, "\x03\x04Robo");
  EXPECT_TRUE(harness.gateway().AwaitsPassword(id));
  harness.Send(id, "secret");
  EXPECT_FALSE(harness.gateway().AwaitsPassword(id));
  harness.Send(id, "/join Main\r");
  harness.Send(id, "Yo!");
  const std::vector<Heard> heard = harness.TakeHeard();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].name, "Robo");
  EXPECT_EQ(heard[0].line, "/join Main");
  EXPECT_EQ(heard[1].line, "Yo!");
}

TEST(GatewayLoginTest, TranscriptTellsLoginsRefusalsAndLogoffs) {
  Accounts accounts;
  ASSERT_TRUE(Accounts::Parse("Robo secret\n", "a", &accounts).ok());
  GatewayHarness harness(std::move(accounts));
  const ClientId robo = harness.LogIn("Robo", "secret");
  const ClientId intruder = harness.Connect();
  harness.Send(intruder, "Robo");
  harness.Send(intruder, "guess");
  harness.gateway().Disconnect(robo);
  EXPECT_EQ(
      harness.Transcript(),
      (Lines{"Robo logged in", "login refused for Robo: Incorrect password.",
             "Robo logged off"}));
}

}  // namespace
}  // namespace sandbox
