// The real program over TCP. Each test listens on its own loopback address
// (127.0.0.200 and up; the bot's end-to-end tests use addresses below), so
// that the tests can run in parallel. In use: 127.0.0.200 to 127.0.0.208.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox_process.h"

namespace sandbox {
namespace {

using std::chrono::milliseconds;
using testing::SandboxProcess;
using testing::TempDir;
using testing::TestClient;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

// The longest wait for a run that ends by itself. It leaves room for one of the scripts' 20 second
// waits to run out, so that a missed step shows up as exit status 1 and not as a killed process.
constexpr milliseconds kExitLimit(30000);

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Logs in the way the bot does (all in one write), joins Main and reads
// up to the second of the two lines that give the client its flags there.
bool BotLogin(TestClient& client, const std::string& address,
              const std::string& name, const std::string& flags = "0000",
              const std::string& password = "pw") {
  // The default flags suit a client that joins a channel where somebody already is. The first to
  // enter Main becomes its temporary operator and needs "0002"; an admin account gets "0001".
  if (!client.Connect(address)) return false;
  if (!client.SendRaw("\x03\x04" + name + "\r\n" + password +
                      "\r\n/join Main\r\n")) {
    return false;
  }
  // The same line arrives twice. Were the second copy left unread, it would turn up in the `seen`
  // list of a later wait and break an exact comparison.
  const std::string line = "1009 USER " + name + " " + flags;
  return client.WaitForLine(line) && client.WaitForLine(line);
}

TEST(ServerTest, TwoClientsChatOverTcpAndTheTranscriptShowsIt) {
  const std::string address = "127.0.0.200";
  // Declared before the server, and so destroyed after it: the process is gone before the
  // directory with its output files is removed.
  TempDir dir;
  SandboxProcess server(dir, {"--listen", address, "--no-console",
                              "--transcript", dir.File("transcript.txt")});
  TestClient robo;
  ASSERT_TRUE(robo.Connect(address));
  ASSERT_TRUE(robo.SendRaw("\x03\x04Robo\r\nsecret\r\n/join Main\r\n"));
  Lines seen;
  ASSERT_TRUE(
      robo.WaitForLine("1005 TALK Robo 0010 \"You have no mail.\"", &seen));
  // The range below takes 11 elements, so the list must have at least that many. Lines after those
  // are not compared.
  ASSERT_GE(seen.size(), 11u);
  EXPECT_EQ(Lines(seen.begin(), seen.begin() + 11),
            (Lines{"BOT or Telnet Connection from [127.0.0.1]", "",
                   "Enter your account name and password.",
                   "Sorry, there is no guest account.", "", "Username: Robo",
                   "Password: ", "2010 NAME Robo", "1007 CHANNEL \"Chat\"",
                   "1001 USER Robo 0010 [CHAT]",
                   "1019 ERROR \"Hello Robo, welcome to vex-sandbox!\""}));
  // WaitForLine appends to the list, so the login lines have to go before the next comparison.
  seen.clear();
  ASSERT_TRUE(robo.WaitForLine("1009 USER Robo 0002", &seen));
  ASSERT_TRUE(robo.WaitForLine("1009 USER Robo 0002", &seen));
  EXPECT_EQ(seen, (Lines{"1007 CHANNEL \"Main\"",
                         "1018 INFO \"you are now tempOP for this channel\"",
                         "1009 USER Robo 0010", "1001 USER Robo 0010 [CHAT]",
                         "1009 USER Robo 0002", "1009 USER Robo 0002"}));

  // A person with a plain TCP client: 0x03 first, CR line ends, one line
  // at a time.
  TestClient ann;
  ASSERT_TRUE(ann.Connect(address));
  ASSERT_TRUE(ann.SendRaw("\x03"));
  ASSERT_TRUE(ann.SendRaw("Ann\r"));
  ASSERT_TRUE(ann.SendRaw("x\r"));
  ASSERT_TRUE(ann.WaitForLine("2010 NAME Ann"));
  // Written in lower case, this still leads to the Main channel where Robo is.
  ASSERT_TRUE(ann.SendRaw("/join main\r"));
  ASSERT_TRUE(ann.WaitForLine("1001 USER Robo 0002 [CHAT]"));
  ASSERT_TRUE(robo.WaitForLine("1002 JOIN Ann 0010 [CHAT]"));
  ASSERT_TRUE(ann.SendRaw("hi Robo\r"));
  ASSERT_TRUE(robo.WaitForLine("1005 TALK Ann 0000 \"hi Robo\""));
  // One whisper produces two lines: the receiver gets 1004 with the sender's flags, and the sender
  // gets 1010 with the receiver's name and flags.
  ASSERT_TRUE(robo.SendRaw("/w Ann Hello Ann.\r\n"));
  ASSERT_TRUE(ann.WaitForLine("1004 WHISPER Robo 0002 \"Hello Ann.\""));
  ASSERT_TRUE(robo.WaitForLine("1010 WHISPER Ann 0000 \"Hello Ann.\""));
  ann.Close();
  ASSERT_TRUE(robo.WaitForLine("1003 LEAVE Ann 0000"));

  // SIGTERM leads to an orderly end with status 0. The files are read after the process has ended,
  // when nothing more can be written to them.
  EXPECT_EQ(server.Stop(), 0);
  const std::string transcript = testing::ReadFile(dir.File("transcript.txt"));
  EXPECT_TRUE(Contains(transcript, "[Main] <Ann> hi Robo\n")) << transcript;
  EXPECT_TRUE(
      Contains(transcript, "[Main] Robo -> Ann (whisper): Hello Ann.\n"))
      << transcript;
  EXPECT_TRUE(Contains(transcript, "[Main] Ann left\n")) << transcript;
  EXPECT_TRUE(Contains(server.Stdout(), "[Main] <Ann> hi Robo\n"));
}

TEST(ServerTest, FailedLoginWaitsAtAPromptOnTheSameConnection) {
  const std::string address = "127.0.0.201";
  TempDir dir;
  // Guest has a correct password but no bot access, so the test can tell that refusal from a
  // failed login.
  const std::string accounts =
      dir.Write("accounts.txt", "Robo secret\nGuest#no-bot guest\n");
  SandboxProcess server(
      dir, {"--listen", address, "--no-console", "--accounts", accounts});
  TestClient robo;
  ASSERT_TRUE(robo.Connect(address));
  // All three lines go out before the answer to the password can arrive, as with a bot that does
  // not wait for prompts. The third therefore meets the login prompt.
  ASSERT_TRUE(robo.SendRaw("\x03\x04Robo\r\nguess\r\n/join Main\r\n"));
  Lines seen;
  ASSERT_TRUE(robo.WaitForLine("Login failed.", &seen));
  ASSERT_TRUE(robo.ReadLine());  // the empty line before the prompt
  // "/join Main" was taken for an account name; a password fails it.
  ASSERT_TRUE(robo.SendRaw("x\r\n"));
  EXPECT_EQ(robo.ReadLine(), "Username: /join Main");
  EXPECT_EQ(robo.ReadLine(), "Password: ");
  EXPECT_EQ(robo.ReadLine(), "Login failed.");
  ASSERT_TRUE(robo.SendRaw("Guest\r\nguest\r\n"));
  ASSERT_TRUE(robo.WaitForLine("Account has no bot access."));
  // Minutes later would do as well: no time-out, no limit on attempts.
  ASSERT_TRUE(robo.SendRaw("Robo\r\nsecret\r\n"));
  EXPECT_TRUE(robo.WaitForLine("2010 NAME Robo"));
  EXPECT_EQ(server.Stop(), 0);
}

TEST(ServerTest, MisbehavingClientsDoNotDisturbTheOthers) {
  const std::string address = "127.0.0.202";
  TempDir dir;
  SandboxProcess server(dir, {"--listen", address, "--no-console"});
  // Robo stays connected through all that follows. Whatever reaches the channel shows up in his
  // lines, which makes him the witness for the comparisons below.
  TestClient robo;
  ASSERT_TRUE(BotLogin(robo, address, "Robo", "0002"));

  {  // Not a line client: closed without a word.
    TestClient http;
    ASSERT_TRUE(http.Connect(address));
    ASSERT_TRUE(http.SendRaw("GET / HTTP/1.0\r\n\r\n"));
    // ReadLine gives no line both at the end of the stream and on a time-out, so WaitForClose is
    // needed to show that the server really closed.
    EXPECT_EQ(http.ReadLine(), std::nullopt);
    EXPECT_TRUE(http.WaitForClose());
  }
  {  // 100 KB of binary junk after the 0x03, no line end, then gone.
    TestClient junk;
    ASSERT_TRUE(junk.Connect(address));
    std::string bytes = "\x03";
    // 7919 is odd, so its multiples modulo 256 pass through all 256 byte values; i = 1 gives 239.
    // The value 10, a line feed, is replaced by 0. The largest product, 99999 * 7919 = 791892081,
    // still fits in a 32-bit int.
    for (int i = 0; i < 100000; ++i) {
      bytes += static_cast<char>((i * 7919) % 256 == 10 ? 0 : (i * 7919) % 256);
    }
    // The result is not checked, because the server may close the connection before it has taken
    // all the bytes.
    junk.SendRaw(bytes);
  }
  {  // Gone in the middle of the login.
    TestClient half;
    ASSERT_TRUE(half.Connect(address));
    ASSERT_TRUE(half.SendRaw("\x03\x04Bo"));
  }
  {  // Joins, then vanishes in the middle of a line.
    TestClient eve;
    ASSERT_TRUE(BotLogin(eve, address, "Eve"));
    ASSERT_TRUE(eve.SendRaw("half a line without an end"));
  }
  Lines seen;
  // The list holds everything Robo was sent since his login. It has no trace of the first three
  // clients, and Eve's unfinished line did not become talk.
  ASSERT_TRUE(robo.WaitForLine("1003 LEAVE Eve 0000", &seen));
  EXPECT_EQ(seen, (Lines{"1002 JOIN Eve 0010 [CHAT]", "1009 USER Eve 0000",
                         "1009 USER Eve 0000", "1003 LEAVE Eve 0000"}));

  // An over-long line is refused; the lines around it still count.
  TestClient ann;
  ASSERT_TRUE(BotLogin(ann, address, "Ann"));
  // The s suffix makes a std::string that keeps the zero byte; as a plain literal the text would
  // end there. The server drops such control bytes and keeps the rest, so "nul\0inside" arrives as
  // "nulinside".
  ASSERT_TRUE(ann.SendRaw("before\r\n" + std::string(5000, 'x') +
                          "\r\nafter \0\x01with junk\r\n"s));
  ASSERT_TRUE(ann.SendRaw("nul\0inside\r\n"s));
  ASSERT_TRUE(ann.WaitForLine("1019 ERROR \"Line too long.\""));
  seen.clear();
  ASSERT_TRUE(robo.WaitForLine("1005 TALK Ann 0000 \"nulinside\"", &seen));
  EXPECT_EQ(seen, (Lines{"1002 JOIN Ann 0010 [CHAT]", "1009 USER Ann 0000",
                         "1009 USER Ann 0000", "1005 TALK Ann 0000 \"before\"",
                         "1005 TALK Ann 0000 \"after with junk\"",
                         "1005 TALK Ann 0000 \"nulinside\""}));

  // A whisper to himself makes the server answer Robo without anyone else taking part.
  ASSERT_TRUE(robo.SendRaw("/w Robo still alive\r\n"));
  EXPECT_TRUE(robo.WaitForLine("1004 WHISPER Robo 0002 \"still alive\""));
  EXPECT_EQ(server.Stop(), 0);
}

TEST(ServerTest, ClientThatStopsReadingIsDroppedAndTheRestGoOn) {
  const std::string address = "127.0.0.203";
  TempDir dir;
  // The cap stays at its default: Robo, alone once Lazy is gone, is told
  // "No one hears you." for every line and reads only at the end.
  SandboxProcess server(dir, {"--listen", address, "--no-console",
                              "--no-flood-limit", "--send-buffer", "4096"});
  TestClient lazy;
  // Small buffers on both ends, here and in --send-buffer, leave little room for unread data, so
  // the server's backlog for Lazy grows early.
  ASSERT_TRUE(lazy.Connect(address, /*receive_buffer=*/4096));
  ASSERT_TRUE(lazy.SendRaw("\x03Lazy\r\npw\r\n/join Main\r\n"));
  ASSERT_TRUE(lazy.WaitForLine("1009 USER Lazy 0002"));
  TestClient robo;
  ASSERT_TRUE(BotLogin(robo, address, "Robo"));

  // Lazy reads no more; Robo talks far more than any buffer holds.
  const std::string talk = std::string(200, 'z') + "\r\n";
  std::string flood;
  // Each line has 202 bytes, so this makes 404000 bytes. Without --no-flood-limit Robo himself
  // would be cut off for sending them.
  for (int i = 0; i < 2000; ++i) flood += talk;
  ASSERT_TRUE(robo.SendRaw(flood));
  ASSERT_TRUE(robo.WaitForLine("1003 LEAVE Lazy 0002"));
  // Sent after the flood on the same connection, so the answer shows that Robo is still being
  // served after Lazy was removed.
  ASSERT_TRUE(robo.SendRaw("/w Robo still served\r\n"));
  EXPECT_TRUE(robo.WaitForLine("1004 WHISPER Robo 0000 \"still served\""));
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_TRUE(Contains(server.Stdout(), "dropped"));
}

TEST(ServerTest, FloodingClientIsRefusedThenCutOff) {
  const std::string address = "127.0.0.207";
  TempDir dir;
  SandboxProcess server(dir, {"--listen", address, "--no-console"});
  TestClient watcher;
  ASSERT_TRUE(BotLogin(watcher, address, "Watcher", "0002"));
  TestClient robo;
  ASSERT_TRUE(BotLogin(robo, address, "Robo"));  // /join Main: one unit
  // Three more units pass, the rest are refused, the tenth unit cuts off.
  std::string burst;
  for (int i = 0; i < 9; ++i) burst += "line\r\n";
  ASSERT_TRUE(robo.SendRaw(burst));
  EXPECT_TRUE(robo.WaitForClose());
  Lines watched;
  // The watcher sees three talk lines and then the leave: refused lines never reach the channel.
  ASSERT_TRUE(watcher.WaitForLine("1003 LEAVE Robo 0000", &watched));
  EXPECT_EQ(watched,
            (Lines{"1002 JOIN Robo 0010 [CHAT]", "1009 USER Robo 0000",
                   "1009 USER Robo 0000", "1005 TALK Robo 0000 \"line\"",
                   "1005 TALK Robo 0000 \"line\"",
                   "1005 TALK Robo 0000 \"line\"", "1003 LEAVE Robo 0000"}));
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_TRUE(Contains(server.Stdout(), "Robo was disconnected for flooding"));
}

TEST(ServerTest, OptionsReachTheGateway) {
  const std::string address = "127.0.0.208";
  TempDir dir;
  const std::string accounts = dir.Write("accounts.txt", "Owner#admin pw\n");
  // The options leave marks that a client can see: the account's admin right as flag 0001,
  // /designate answering with an error about the user, and a limit of 0 that makes Full count as
  // full with nobody in it.
  SandboxProcess server(
      dir, {"--listen", address, "--no-console", "--accounts", accounts,
            "--designate", "--rule", "limit 0 Full", "--no-flood-limit"});
  TestClient owner;
  ASSERT_TRUE(BotLogin(owner, address, "Owner", "0001"));
  ASSERT_TRUE(owner.SendRaw("/designate Nobody\r\n/join Full\r\n"));
  Lines seen;
  // A refused /join does not leave the client where it was; it ends up in The Void.
  ASSERT_TRUE(owner.WaitForLine("1007 CHANNEL \"The Void\"", &seen));
  EXPECT_EQ(seen, (Lines{"1019 ERROR \"That user is not in your channel.\"",
                         "1019 ERROR \"The channel is currently full.\"",
                         "1007 CHANNEL \"The Void\""}));
  EXPECT_EQ(server.Stop(), 0);
}

// A scenario as the bot's end-to-end tests would write it; this client
// plays the bot.
constexpr char kGreetingScript[] =
    "# The bot answers a greeting and a validation.\n"
    "wait-login Robo 20\n"
    "join Ann\n"
    "say Ann hi Robo\n"
    "expect Robo \"hello Ann\" 20\n"
    "whisper Ann Robo validate secret\n"
    "expect Robo \"/w Ann Authentication Accepted.\" 20\n"
    "leave Ann\n";

TEST(ServerTest, ScriptedRunEndsByItselfWithStatusZeroWhenAllIsMet) {
  const std::string address = "127.0.0.204";
  TempDir dir;
  const std::string script = dir.Write("greet.txt", kGreetingScript);
  SandboxProcess server(dir, {"--listen", address, "--script", script,
                              "--transcript", dir.File("transcript.txt")});
  TestClient robo;
  ASSERT_TRUE(BotLogin(robo, address, "Robo", "0002"));
  // The client answers after it has seen each scripted line, so its replies come in the order the
  // script expects them.
  ASSERT_TRUE(robo.WaitForLine("1005 TALK Ann 0000 \"hi Robo\""));
  ASSERT_TRUE(robo.SendRaw("Ann: hello Ann\r\n"));
  ASSERT_TRUE(robo.WaitForLine("1004 WHISPER Ann 0000 \"validate secret\""));
  // The script expects the raw command as typed, "/w Ann" included, while the transcript below
  // shows the same line as a whisper.
  ASSERT_TRUE(robo.SendRaw("/w Ann Authentication Accepted.\r\n"));

  // No signal is sent: the program ends by itself once the script is finished. Its output is
  // printed if the status is wrong.
  EXPECT_EQ(server.Wait(kExitLimit), 0) << server.Stdout() << server.Stderr();
  const std::string transcript = testing::ReadFile(dir.File("transcript.txt"));
  EXPECT_TRUE(Contains(transcript, "[Main] <Ann> hi Robo\n")) << transcript;
  EXPECT_TRUE(Contains(
      transcript, "[Main] Robo -> Ann (whisper): Authentication Accepted.\n"))
      << transcript;
  EXPECT_TRUE(Contains(transcript,
                       "[script] finished: 2 of 2 expectations met, 0 "
                       "failures; success"))
      << transcript;
}

TEST(ServerTest, ScriptedRunWithAMissedExpectationExitsWithStatusOne) {
  const std::string address = "127.0.0.205";
  TempDir dir;
  const std::string script =
      dir.Write("miss.txt",
                "wait-login Robo 20\n"
                "expect Robo \"something the client never says\" 0.5\n");
  // After the login the client sends nothing more, so the expect runs out after 0.5 seconds,
  // reported as 500 ms. Status 1 stands for a script that ran and failed, as against 2 for a start
  // that was refused.
  SandboxProcess server(dir, {"--listen", address, "--script", script});
  TestClient robo;
  ASSERT_TRUE(BotLogin(robo, address, "Robo", "0002"));
  EXPECT_EQ(server.Wait(kExitLimit), 1);
  EXPECT_TRUE(Contains(server.Stdout(),
                       "[script] line 2: expect Robo \"something the client "
                       "never says\" 0.5: MISSED within 500 ms"))
      << server.Stdout();
}

TEST(ServerTest, BadScriptIsRefusedWithLineNumbersBeforeListening) {
  TempDir dir;
  // The first line is good and the other two are bad; both must be reported, each with the
  // script's path and its own line number.
  const std::string script =
      dir.Write("bad.txt", "wait-login Robo\nsya Ann hi\npause soon\n");
  SandboxProcess server(dir, {"--listen", "127.0.0.206", "--script", script});
  EXPECT_EQ(server.Wait(kExitLimit), 2);
  EXPECT_TRUE(Contains(server.Stderr(), script + ":2: unknown command 'sya'"))
      << server.Stderr();
  EXPECT_TRUE(Contains(server.Stderr(), script + ":3: 'soon' is not a number"))
      << server.Stderr();
}

TEST(ServerTest, NonLoopbackAddressIsRefusedWithoutAllowRemote) {
  TempDir dir;
  SandboxProcess server(dir, {"--listen", "10.1.2.3"});
  // The program has to end by itself with the status for a refused start; a server that began to
  // run would use up the limit and give -1.
  EXPECT_EQ(server.Wait(kExitLimit), 2);
  EXPECT_TRUE(Contains(server.Stderr(), "10.1.2.3 is not a loopback address"))
      << server.Stderr();
}

}  // namespace
}  // namespace sandbox
