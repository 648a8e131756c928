/*
 * Pins the login dialogue of a line client byte for byte. The gateway echoes the typed name behind
 * its "Username: " prompt, asks for the password, and then sends either the welcome text or a
 * failure followed by a new name prompt on the same connection. The table runs this with the
 * accounts below or with a default Accounts, which lets any valid name in. The remaining tests
 * cover the lobby's member list, a name already in use, and what the heard lines, told lines and
 * transcript record about a login.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts.h"
#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;

// Each entry is a name, a blank and a password. A mark after # is not part of the name:
// "Owner#admin" logs in as Owner and shows flags 0011, while "Guest#no-bot" is refused even with
// the right password.
constexpr char kAccounts[] =
    "# a comment\n"
    "Robo robopass\n"
    "Owner#admin ownerpass\n"
    "Guest#no-bot guestpass\n";

// What a logged-in client gets after "Password: ", alone in the lobby.
std::string Welcome(const std::string& name, const char* flags = "0010") {
  // The leading CR LF ends the "Password: " line, as the password is not echoed. The name goes in
  // as the user typed it, so a login as ROBO is compared with Welcome("ROBO") although the account
  // is spelled Robo.
  return "\r\n"
         "2010 NAME " +
         name +
         "\r\n"
         "1007 CHANNEL \"Chat\"\r\n"
         "1001 USER " +
         name + " " + flags +
         " [CHAT]\r\n"
         "1019 ERROR \"Hello " +
         name +
         ", welcome to vex-sandbox!\"\r\n"
         "1018 INFO \"\"\r\n"
         "1018 INFO \"This is a chat server for trying bots offline.\"\r\n"
         "1018 INFO \"Nothing said here leaves this machine.\"\r\n"
         "1019 ERROR \"\"\r\n"
         "1005 TALK " +
         name + " " + flags + " \"You have no mail.\"\r\n";
}

TEST(GatewayLoginTest, LineClientGetsTheBannerAndAPromptWithoutLineEnd) {
  // Uses a bare Gateway because the harness's Connect reads the banner and throws it away.
  Gateway gateway;
  const ClientId id = gateway.Connect("127.0.0.7");
  // Connecting alone sends nothing; the banner waits until LineClient says what kind of client
  // this is.
  EXPECT_TRUE(gateway.TakeDeliveries().empty());
  gateway.LineClient(id);
  gateway.LineClient(id);  // only once
  const std::vector<Delivery> sent = gateway.TakeDeliveries();
  // One delivery proves two things: the second LineClient call added nothing, and banner and
  // prompt come in one piece. It also guards sent[0] below.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].to, id);
  EXPECT_EQ(sent[0].bytes,
            "BOT or Telnet Connection from [127.0.0.7]\r\n"
            "\r\n"
            "Enter your account name and password.\r\n"
            "Sorry, there is no guest account.\r\n"
            "\r\n"
            "Username: ");
}

struct LoginCase {
  const char* description;
  bool accounts;  // with kAccounts, or an open sandbox
  Lines sent;
  std::string expected;  // every byte after the banner's prompt
  bool logged_in;
};

class GatewayLoginCases : public ::testing::TestWithParam<LoginCase> {};

TEST_P(GatewayLoginCases, AnswersByteForByte) {
  const LoginCase& c = GetParam();
  // Left as it is, this is the open sandbox; Parse fills it for the cases that need accounts.
  Accounts accounts;
  if (c.accounts) {
    ASSERT_TRUE(Accounts::Parse(kAccounts, "a", &accounts).ok());
  }
  GatewayHarness harness(std::move(accounts));
  const ClientId id = harness.Connect();
  for (const std::string& line : c.sent) harness.Send(id, line);
  EXPECT_EQ(harness.Bytes(id), c.expected) << c.description;
  EXPECT_EQ(harness.gateway().IsLoggedIn(id), c.logged_in) << c.description;
  // Holds for the refused cases too: a failed login does not close the connection.
  EXPECT_FALSE(harness.Closed(id)) << c.description;
}

// Expected texts start after the banner's prompt, so they begin with the echoed name. After a
// failure the client is back at the name prompt, which is why "/join Main" is echoed there as a
// name and answered with "Password: ". An invalid name is not refused until the password has come.
// Blank lines get no answer and do not count as a name or a password. The length 5 in the last
// case keeps the bytes after the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, GatewayLoginCases,
    ::testing::Values(
        LoginCase{"right password: the echo completes the prompt",
                  true,
                  {"Robo", "robopass"},
                  "Robo\r\nPassword: " + Welcome("Robo"),
                  true},
        LoginCase{"the name as typed, compared without case",
                  true,
                  {"ROBO", "robopass"},
                  "ROBO\r\nPassword: " + Welcome("ROBO"),
                  true},
        LoginCase{"an administrator's flags in the lobby",
                  true,
                  {"Owner", "ownerpass"},
                  "Owner\r\nPassword: " + Welcome("Owner", "0011"),
                  true},
        LoginCase{"wrong password: a fresh prompt, the connection open",
                  true,
                  {"Robo", "Robopass"},
                  "Robo\r\nPassword: \r\nLogin failed.\r\n\r\nUsername: ",
                  false},
        LoginCase{"unknown account",
                  true,
                  {"Bob", "robopass"},
                  "Bob\r\nPassword: \r\nLogin failed.\r\n\r\nUsername: ",
                  false},
        LoginCase{"no bot access, with the right password",
                  true,
                  {"Guest", "guestpass"},
                  "Guest\r\nPassword: \r\nAccount has no bot access.\r\n"
                  "\r\nUsername: ",
                  false},
        LoginCase{"a line sent after a failure is the next account name",
                  true,
                  {"Robo", "bad", "/join Main"},
                  "Robo\r\nPassword: \r\nLogin failed.\r\n\r\nUsername: "
                  "/join Main\r\nPassword: ",
                  false},
        LoginCase{"no limit on the attempts",
                  true,
                  {"Robo", "a", "Robo", "b", "Robo", "robopass"},
                  "Robo\r\nPassword: \r\nLogin failed.\r\n\r\nUsername: "
                  "Robo\r\nPassword: \r\nLogin failed.\r\n\r\nUsername: "
                  "Robo\r\nPassword: " +
                      Welcome("Robo"),
                  true},
        LoginCase{"open: any name, any password",
                  false,
                  {"Ann", "x"},
                  "Ann\r\nPassword: " + Welcome("Ann"),
                  true},
        LoginCase{"open: an invalid name still fails at the password",
                  false,
                  {"/join Main", "x"},
                  "/join Main\r\nPassword: \r\nLogin failed.\r\n\r\nUsername: ",
                  false},
        LoginCase{"empty lines are ignored at both prompts",
                  false,
                  {"", "  ", "Ann", "", "x"},
                  "Ann\r\nPassword: " + Welcome("Ann"),
                  true},
        LoginCase{"control bytes are removed from the name",
                  false,
                  {std::string("Ro\0bo", 5), "x"},
                  "Robo\r\nPassword: " + Welcome("Robo"),
                  true}));

// The sandbox is open here, so the password cannot be the reason for the refusal. "robo" fails
// because it equals the logged-in Robo without regard to case.
TEST(GatewayLoginTest, AnAccountLoggedInAlreadyIsRefusedNotTakenOver) {
  GatewayHarness harness;
  const ClientId first = harness.Enter("Robo");
  const ClientId second = harness.Connect();
  harness.Send(second, "robo");
  harness.Send(second, "pw");
  EXPECT_EQ(harness.Bytes(second),
            "robo\r\nPassword: \r\nLogin failed.\r\n\r\nUsername: ");
  EXPECT_TRUE(harness.Lines(first).empty());
  EXPECT_EQ(harness.gateway().ChannelOfClient("Robo"), "Main");

  // Once the first is gone, the name is free.
  harness.gateway().Disconnect(first);
  // The refused client is still connected and back at the name prompt, so it can try again without
  // a new Connect.
  harness.Send(second, "Robo");
  harness.Send(second, "pw");
  EXPECT_EQ(harness.Bytes(second), "Robo\r\nPassword: " + Welcome("Robo"));
}

TEST(GatewayLoginTest, TheLobbyListsItselfFirstThenTheNewestAndTellsTheOthers) {
  GatewayHarness harness;
  const ClientId ann = harness.LogIn("Ann");
  const ClientId bob = harness.LogIn("Bob");
  // LogIn reads only the new client's bytes, so Bob's join is still waiting in Ann's buffer and
  // has to go first.
  harness.Lines(ann);
  // Logs in by hand, since LogIn would throw away the member list this test is about.
  const ClientId robo = harness.Connect();
  harness.Send(robo, "Robo");
  // Removes the echo and the password prompt. What follows starts with the CR LF that ended the
  // prompt, hence the empty first line below.
  harness.Bytes(robo);
  harness.Send(robo, "pw");
  const Lines lines = harness.Lines(robo);
  // Six lines must be there before begin() + 6 may be formed.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 6),
            (Lines{"", "2010 NAME Robo", "1007 CHANNEL \"Chat\"",
                   "1001 USER Robo 0010 [CHAT]", "1001 USER Bob 0010 [CHAT]",
                   "1001 USER Ann 0010 [CHAT]"}));
  EXPECT_EQ(harness.Lines(ann), Lines{"1002 JOIN Robo 0010 [CHAT]"});
  EXPECT_EQ(harness.Lines(bob), Lines{"1002 JOIN Robo 0010 [CHAT]"});
}

TEST(GatewayLoginTest, HearsLinesAfterLoginButNeverThePassword) {
  GatewayHarness harness;
  const ClientId id = harness.Connect();
  harness.Send(id, "Robo");
  EXPECT_TRUE(harness.gateway().AwaitsPassword(id));
  harness.Send(id, "secret");
  EXPECT_FALSE(harness.gateway().AwaitsPassword(id));
  harness.Send(id, "/join Main\r");
  const std::vector<Heard> heard = harness.TakeHeard();
  // Three lines were sent but one was heard: the name and the password are not reported, and the
  // command arrives without its CR.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].name, "Robo");
  EXPECT_EQ(heard[0].line, "/join Main");
  // Told lines are what the gateway sent to the client, so this makes sure the password does not
  // come back in an answer.
  for (const Heard& told : harness.TakeTold()) {
    EXPECT_EQ(told.line.find("secret"), std::string::npos) << told.line;
  }
}

TEST(GatewayLoginTest, ToldLinesCarryTheTypedNameFromTheFirstPrompt) {
  GatewayHarness harness;
  const ClientId id = harness.Connect();
  // Taken as an account name, since the client is not logged in; it is invalid and fails once the
  // password arrives.
  harness.Send(id, "/join Main");
  harness.Send(id, "x");
  harness.Send(id, "Robo");
  harness.Send(id, "x");
  const std::vector<Heard> told = harness.TakeTold();
  ASSERT_GE(told.size(), 2u);
  // The first told line is the failure itself, without banner, prompts or the empty line around
  // it. It carries the name as typed, even though no such login exists.
  EXPECT_EQ(told[0].name, "/join Main");
  EXPECT_EQ(told[0].line, "Login failed.");
  EXPECT_EQ(told[1].name, "Robo");
  EXPECT_EQ(told[1].line, "2010 NAME Robo");
}

TEST(GatewayLoginTest, TranscriptTellsLoginsRefusalsWithTheirReasonAndLogoffs) {
  Accounts accounts;
  ASSERT_TRUE(Accounts::Parse(kAccounts, "a", &accounts).ok());
  GatewayHarness harness(std::move(accounts));
  // LogIn does not touch the transcript, so this login is its first line.
  const ClientId robo = harness.LogIn("Robo", "robopass");
  const ClientId other = harness.Connect();
  // Four attempts as name and password pairs, all from one connection. The first is reported as a
  // wrong password although Robo is logged in, so the password is judged before the name conflict.
  // The client reads "Login failed." for several of these; only the transcript tells the reasons
  // apart.
  for (const char* line : {"Robo", "guess", "Robo", "robopass", "Guest",
                           "guestpass", "Nobody", "x"}) {
    harness.Send(other, line);
  }
  harness.gateway().Disconnect(robo);
  EXPECT_EQ(
      harness.Transcript(),
      (Lines{"Robo logged in", "login refused for Robo: wrong password",
             "login refused for Robo: already logged in",
             "login refused for Guest: no bot access",
             "login refused for Nobody: no such account", "Robo logged off"}));
}

}  // namespace
}  // namespace sandbox
