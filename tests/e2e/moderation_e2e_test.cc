// Whispered commands end to end: validation, access levels, the user list
// file on disk and operator commands, across a restart of the bot.

#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "gtest/gtest.h"

namespace vex::e2e {
namespace {

constexpr char kAccessPassword[] = "opensesame";

// The lines of a file written with CR LF line ends; a final piece without
// its CR LF is returned as a line of its own so that it shows up in checks.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos;
       end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::set<std::string> DirectoryEntries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Waits for the login on connection `index`, then shows the bot the channel
// "Main" with Master, Ann, Bob and Cat, and gives it operator rights.
void EnterChannelWithOps(ScriptedServer& server, size_t index) {
  ASSERT_TRUE(server.WaitForConnections(index + 1, kPromptly));
  ASSERT_TRUE(server.ConfirmLogin(index));
  ASSERT_TRUE(server.WaitForText(index, "/join Main\r\n", kPromptly));
  ASSERT_TRUE(server.SendLines(
      index, {"1007 CHANNEL \"Main\"", "1001 USER Robo 0000 [CHAT]",
              "1001 USER Master 0010 [CHAT]", "1001 USER Ann 0010 [CHAT]",
              "1001 USER Bob 0010 [CHAT]", "1001 USER Cat 0010 [CHAT]",
              "1009 USER Robo 0002"}));
}

TEST(ModerationE2eTest, ValidatedMasterManagesAccessAndKicks) {
  ScriptedServer server("127.0.0.9");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg",
                BasicConfig(server.address(), "accesspassword = opensesame\n"));
  bot.WriteFile("users.lst", "; the masters\nMaster 100\n");
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_NO_FATAL_FAILURE(EnterChannelWithOps(server, 0));

  // Before validating, a command word is only talk, answered by whisper;
  // a wrong password is refused without a word to the speaker.
  ASSERT_TRUE(server.SendLines(
      0, {"1004 WHISPER Bob 0010 \"kick Cat\"",
          "1004 WHISPER Ann 0010 \"validate letmein\"",
          "1004 WHISPER Master 0010 \"validate opensesame\""}));
  ASSERT_TRUE(server.WaitForText(0, "/w Master Authentication Accepted.\r\n",
                                 kPromptly))
      << Printable(server.Received(0));
  // Small talk leaves after the master's answer.
  ASSERT_TRUE(server.WaitForText(0, "/w Bob ", kPromptly))
      << Printable(server.Received(0));
  EXPECT_LT(server.Received(0).find("/w Master Authentication Accepted."),
            server.Received(0).find("/w Bob "));
  EXPECT_EQ(server.CountLines(0, "/w Bob "), 1u)
      << Printable(server.Received(0));
  EXPECT_EQ(server.CountLines(0, "/w Ann "), 0u)
      << Printable(server.Received(0));
  EXPECT_EQ(server.CountLines(0, "/kick"), 0u) << Printable(server.Received(0));
  ASSERT_TRUE(bot.WaitForLog("Validation request by Ann rejected", kPromptly))
      << bot.Log();
  EXPECT_EQ(bot.Log().find("letmein"), std::string::npos) << bot.Log();
  EXPECT_EQ(bot.Log().find(kAccessPassword), std::string::npos) << bot.Log();

  // A master adds Ann; the list on disk follows at once, oldest entry first.
  ASSERT_TRUE(
      server.SendLines(0, {"1004 WHISPER Master 0010 \"useradd Ann 80\""}));
  ASSERT_TRUE(
      server.WaitForText(0, "/w Master Added Ann, Level 80\r\n", kPromptly))
      << Printable(server.Received(0));
  std::string saved;
  for (auto deadline = Clock::now() + kPromptly; Clock::now() < deadline;
       std::this_thread::sleep_for(milliseconds(50))) {
    saved = bot.ReadFile("users.lst");
    if (saved.find("Ann 80") != std::string::npos) break;
  }
  const std::vector<std::string> lines = CrLfLines(saved);
  ASSERT_EQ(lines.size(), 5u) << Printable(saved);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(lines[i].starts_with(";")) << Printable(saved);
  }
  EXPECT_EQ(lines[3], "Master 100") << Printable(saved);
  EXPECT_EQ(lines[4], "Ann 80") << Printable(saved);
  EXPECT_TRUE(saved.ends_with("\r\n")) << Printable(saved);
  // The replacement leaves no temporary file behind, only the file it
  // replaced as the backup.
  EXPECT_EQ(DirectoryEntries(bot.workDir()),
            (std::set<std::string>{"Vex.cfg", "Vex.lock", "Vex.log",
                                   "users.lst", "users.lst.bak"}));
  EXPECT_EQ(bot.ReadFile("users.lst.bak"), "; the masters\nMaster 100\n");

  // Kicking needs operator rights: with them the server is told, without
  // them the master is.
  ASSERT_TRUE(server.SendLines(
      0, {"1004 WHISPER Master 0010 \"kick Bob\"", "1009 USER Robo 0000",
          "1004 WHISPER Master 0010 \"kick Bob\""}));
  ASSERT_TRUE(
      server.WaitForText(0, "/w Master I dont have op .\r\n", kPromptly))
      << Printable(server.Received(0));
  EXPECT_EQ(server.CountLines(0, "/kick Bob\r\n"), 1u)
      << Printable(server.Received(0));
  EXPECT_LT(server.Received(0).find("/kick Bob\r\n"),
            server.Received(0).find("/w Master I dont have op .\r\n"));

  // A new run loads the changed list: Ann now has the level to kick.
  bot.Kill();
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_NO_FATAL_FAILURE(EnterChannelWithOps(server, 1));
  ASSERT_TRUE(server.SendLines(1, {"1004 WHISPER Ann 0010 \"validate "
                                   "opensesame\"",
                                   "1004 WHISPER Ann 0010 \"kick Cat\""}));
  ASSERT_TRUE(server.WaitForText(1, "/kick Cat\r\n", kPromptly))
      << Printable(server.Received(1));
  EXPECT_NE(server.Received(1).find("/w Ann Authentication Accepted.\r\n"),
            std::string::npos)
      << Printable(server.Received(1));
  // Loading does not rewrite the file.
  EXPECT_EQ(Printable(bot.ReadFile("users.lst")), Printable(saved));
}

}  // namespace
}  // namespace vex::e2e
