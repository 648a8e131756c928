// The owner's side of the real binary: vex --check, --help and --version,
// the lock that keeps a second bot out, the signals, and the messages that
// name what is wrong.

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "gtest/gtest.h"

#ifndef VEX_EXAMPLES_DIR
#error "VEX_EXAMPLES_DIR must name the examples directory"
#endif
#ifndef VEX_VERSION
#error "VEX_VERSION must carry the project's version"
#endif

namespace vex::e2e {
namespace {

// A configuration with nothing to report, for Robo on `address`.
std::string GoodConfig(const std::string& address) {
  // The access password goes in through BasicConfig's second argument, for extra lines. The tests
  // that whisper "validate letmein" depend on this value.
  return BasicConfig(address, "accesspassword = letmein\n");
}

// Sorted because directory_iterator promises no order; without that, two listings of the same
// directory could compare unequal.
std::vector<std::string> Listing(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(directory)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Changes only the first place where `from` occurs, and gives the text back unchanged when it is
// not there. A `from` that no longer matches the configuration therefore leaves a row testing the
// good one.
std::string Replace(std::string text, const std::string& from,
                    const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Runs --check once for each row in a directory of its own and compares the exit status and the
// lines of the report. The server is there only to show that a check never connects.
TEST(OwnerE2eTest, CheckGivesItsVerdictOnEveryMistake) {
  ScriptedServer server("127.0.0.11");
  ASSERT_TRUE(server.listening()) << server.error();
  const std::string good = GoodConfig(server.address());
  struct Row {
    const char* mistake;
    std::string config;
    std::string userList;
    int status;
    std::vector<std::string> lines;  // each a whole line of the report
  };
  // Status 0 goes with "No problems found." and 1 with a count. One slip can count twice: without
  // its '=' the username line is skipped and username is then not set, which makes 2. The note
  // that everybody has level 50 is not counted, so "Owner high" makes 1.
  const std::vector<Row> kRows = {
      {"nothing wrong",
       good,
       "Owner 100\n",
       0,
       {"  Owner 100: every command", "No problems found."}},
      {"a level that is not a number",
       good,
       "Owner high\n",
       1,
       {"Skipped users.lst line 1: the level \"high\" of \"Owner\" is not a "
        "whole number.",
        "users.lst lists nobody: everybody has level 50.", "1 problem found."}},
      {"'=' forgotten",
       Replace(good, "username =", "username"),
       "Owner 100\n",
       1,
       {"Skipped Vex.cfg line 2: no '=' after \"username\".",
        "Vex.cfg: username is not set.", "2 problems found."}},
      {"byte-order marks",
       "\xEF\xBB\xBF" + good,
       "\xEF\xBB\xBFOwner 100\n",
       0,
       {"  Owner 100: every command", "No problems found."}},
      {"no level",
       good,
       "; masters\nOwner\n",
       1,
       {"Skipped users.lst line 2: \"Owner\" has no level.",
        "1 problem found."}},
      {"a tab before the level",
       good,
       "Owner\t100\n",
       0,
       {"  Owner 100: every command", "No problems found."}},
      {"a host name",
       Replace(good, server.address(), "localhost"),
       "Owner 100\n",
       0,
       {"Vex.cfg: server localhost resolves to 127.0.0.1.",
        "No problems found."}},
      {"no user list file",
       good,
       "",
       1,
       {"cannot open users.lst: No such file or directory.",
        "1 problem found."}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.mistake);
    BotProcess bot;
    bot.WriteFile("Vex.cfg", row.config);
    // An empty userList leaves the file out altogether rather than writing an empty one; the last
    // row needs that to get "No such file or directory".
    if (!row.userList.empty()) bot.WriteFile("users.lst", row.userList);
    // Taken after the files are written, so that only what the check itself adds or removes can
    // make a difference.
    const std::vector<std::string> before = Listing(bot.workDir());
    EXPECT_EQ(bot.Run({"--check"}), std::optional<int>(row.status))
        << bot.Stdout() << bot.Stderr();
    const std::string report = bot.Stdout();
    for (const std::string& line : row.lines) {
      EXPECT_NE(report.find(line + "\n"), std::string::npos)
          << line << "\nin:\n"
          << report;
    }
    EXPECT_EQ(bot.Stderr(), "");
    // No log, no lock, no save.
    EXPECT_EQ(Listing(bot.workDir()), before);
  }
  // Read after the loop, so it covers the runs of all rows.
  EXPECT_EQ(server.ConnectionCount(), 0u);
}

// Takes one directory through four checks, each after a change: the files as copied, then without
// read permission for others, then with new passwords, and last with the answers file switched on.
// Every stage builds on the files the one before it left.
TEST(OwnerE2eTest, CheckGivesItsVerdictOnTheExamples) {
  const std::filesystem::path examples = VEX_EXAMPLES_DIR;
  BotProcess bot;
  for (const char* name : {"Vex.cfg", "VexU.lst"}) {
    std::filesystem::copy_file(examples / name, bot.workDir() / name);
  }
  // Copied as they are, others may read them.
  EXPECT_EQ(bot.Run({"--check"}), std::optional<int>(1));
  // Only this line is looked for, because the example passwords are still in place and are
  // reported in the same run.
  EXPECT_NE(bot.Stdout().find("Vex.cfg: every user of this machine can read "
                              "it, and it holds both passwords; chmod o-r "
                              "Vex.cfg.\n"),
            std::string::npos)
      << bot.Stdout();
  for (const char* name : {"Vex.cfg", "VexU.lst"}) {
    std::filesystem::permissions(bot.workDir() / name,
                                 std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::remove);
  }
  // As shipped, the examples hold passwords that everybody knows.
  EXPECT_EQ(bot.Run({"--check"}), std::optional<int>(1));
  // The whole report is compared, so its order counts as well. The 2 stands for the two passwords;
  // the level 0 pattern is listed but is no problem. A change to the example files has to be made
  // here too.
  EXPECT_EQ(WithoutRootNotice(bot.Stdout()),
            "Vex.cfg: password is still the example's \"change-me\"; choose "
            "your own.\n"
            "Vex.cfg: accesspassword is still the example's \"change-me-too\"; "
            "choose your own.\n"
            "Levels from VexU.lst (where patterns overlap, the later line "
            "wins):\n"
            "  *lamer* 0: shitlisted, banned on sight\n"
            "  Owner 100: every command\n"
            "2 problems found.\n");
  // With passwords of the owner's own they are fine.
  std::string config = bot.ReadFile("Vex.cfg");
  // The longer value goes first because "= change-me" is also the start of "= change-me-too". The
  // other way round, a file with accesspassword on top would end up with "= s3cret-too" there and
  // keep the example's password.
  config = Replace(config, "= change-me-too", "= open-sesame");
  config = Replace(config, "= change-me", "= s3cret");
  bot.WriteFile("Vex.cfg", config);
  EXPECT_EQ(bot.Run({"--check"}), std::optional<int>(0)) << bot.Stdout();
  EXPECT_TRUE(bot.Stdout().ends_with("No problems found.\n")) << bot.Stdout();
  // The example answers file, once its key is taken in, has no bad line.
  std::filesystem::copy_file(examples / "responses.txt",
                             bot.workDir() / "responses.txt");
  // Dropping the semicolon turns the commented-out key into a live one; the answers file was
  // copied beforehand so that the key has something to name.
  bot.WriteFile("Vex.cfg", Replace(bot.ReadFile("Vex.cfg"),
                                   ";responses = ", "responses = "));
  EXPECT_EQ(bot.Run({"--check"}), std::optional<int>(0)) << bot.Stdout();
  EXPECT_TRUE(WithoutRootNotice(bot.Stdout())
                  .ends_with("responses.txt holds 4 answers.\nNo problems "
                             "found.\n"))
      << bot.Stdout();
}

TEST(OwnerE2eTest, OptionsNeverStartTheBot) {
  ScriptedServer server("127.0.0.12");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", GoodConfig(server.address()));
  bot.WriteFile("users.lst", "Owner 100\n");

  EXPECT_EQ(bot.Run({"--help"}), std::optional<int>(0));
  const std::string usage = bot.Stdout();
  EXPECT_TRUE(usage.starts_with("Usage: vex [--check | --help | --version]\n"))
      << usage;
  EXPECT_EQ(bot.Stderr(), "");

  EXPECT_EQ(bot.Run({"--version"}), std::optional<int>(0));
  EXPECT_EQ(bot.Stdout(), std::string("vex ") + VEX_VERSION + "\n");
  EXPECT_EQ(bot.Stderr(), "");

  // The argument blamed is the last one in both cases: for "--check extra" that is "extra", not
  // the valid option before it. Status 2 keeps a wrong call apart from the 1 of a check that found
  // problems, and the usage goes to standard error here, not to standard output as with --help.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--bogus"},
        std::vector<std::string>{"--check", "extra"}}) {
    EXPECT_EQ(bot.Run(wrong), std::optional<int>(2));
    EXPECT_EQ(bot.Stdout(), "");
    EXPECT_EQ(bot.Stderr(),
              "vex: unexpected argument \"" + wrong.back() + "\"\n" + usage);
  }
  // Leaves a bot started by mistake half a second to connect; an immediate count could be 0 just
  // because it was read too early.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(server.ConnectionCount(), 0u);
  // Listing sorts by byte value, so the capital V comes before the small u.
  EXPECT_EQ(Listing(bot.workDir()),
            (std::vector<std::string>{"Vex.cfg", "users.lst"}));
}

TEST(OwnerE2eTest, ASecondBotInTheDirectoryIsTurnedAway) {
  ScriptedServer server("127.0.0.13");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess first;
  first.WriteFile("Vex.cfg", GoodConfig(server.address()));
  first.WriteFile("users.lst", "Owner 100\n");
  ASSERT_TRUE(first.Start()) << first.error();
  // Waits until the first bot is up and connected, so that the second does not race it for the
  // lock.
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));

  // Works in the first bot's directory instead of one of its own, which is what makes the two
  // compete for Vex.lock.
  BotProcess second(first.workDir());
  EXPECT_EQ(second.Run({}), std::optional<int>(1));
  EXPECT_EQ(second.Stderr(), "Vex.lock: another vex (pid " +
                                 std::to_string(first.pid()) +
                                 ") is running in this directory\n");
  EXPECT_EQ(second.Stdout(), "");
  // Both bots would write to the same log, so a single starting line shows that the second was
  // turned away before it logged a start.
  EXPECT_EQ(CountOccurrences(first.Log(), " starting in "), 1u);
  EXPECT_TRUE(first.running());

  // However the first one ends, the lock goes with it.
  first.Kill();
  ASSERT_TRUE(second.Start()) << second.error();
  ASSERT_TRUE(server.WaitForConnections(2, kPromptly));
  // The whole content is compared, so the old pid must be gone and nothing of it may trail behind
  // the new one.
  EXPECT_EQ(second.ReadFile("Vex.lock"), std::to_string(second.pid()) + "\n");
}

TEST(OwnerE2eTest, HangUpReopensTheLogAndReloadsTheUserList) {
  ScriptedServer server("127.0.0.14");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", GoodConfig(server.address()));
  bot.WriteFile("users.lst", "Owner 100\n");
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(server.ConfirmLogin(0));
  ASSERT_TRUE(server.WaitForText(0, "/join Main\r\n", kPromptly));
  // Puts the bot in Main first and then lets Owner validate; the userlist command after the reload
  // relies on that validation.
  ASSERT_TRUE(server.SendLines(
      0, {"1007 CHANNEL \"Main\"", "1001 USER Robo 0012 [CHAT]",
          "1004 WHISPER Owner 0010 \"validate letmein\""}));
  ASSERT_TRUE(server.WaitForText(0, "/w Owner Authentication Accepted.\r\n",
                                 kPromptly));
  // The log names the directory with symbolic links resolved, so the path is made canonical before
  // it is compared.
  ASSERT_TRUE(
      bot.WaitForLog(std::string("Vex ") + VEX_VERSION + " starting in " +
                         std::filesystem::canonical(bot.workDir()).string() +
                         " (pid " + std::to_string(bot.pid()) + ").",
                     kPromptly))
      << bot.Log();

  // What logrotate and an owner editing by hand do.
  std::filesystem::rename(bot.workDir() / "Vex.log",
                          bot.workDir() / "Vex.log.1");
  bot.WriteFile("users.lst", "Owner 100\nAnn 75\n");
  // Sent after both the rename and the edit, since one signal has to cover the two. A rename does
  // not disturb an open file, so until the log is reopened the bot's lines still go to Vex.log.1.
  bot.Signal(SIGHUP);
  ASSERT_TRUE(
      bot.WaitForLog("Reloaded the user list from users.lst: 2 "
                     "entries.",
                     kPromptly))
      << bot.Log();
  // Looked up without a wait, so it must be in the log by the time the reload is reported.
  EXPECT_TRUE(bot.Log().find("Reopened the log.") != std::string::npos);
  EXPECT_TRUE(bot.running());

  // Owner's validation lived through it, and the new entry counts.
  ASSERT_TRUE(server.SendLines(0, {"1004 WHISPER Owner 0010 \"userlist\""}));
  ASSERT_TRUE(
      server.WaitForText(0, "/w Owner End of Access List.\r\n", kPromptly));
  // The end line has arrived by now, so Ann's entry must have been sent before it, and exactly
  // once.
  EXPECT_EQ(server.CountLines(0, "/w Owner Ann 75\r\n"), 1u);
  EXPECT_TRUE(
      bot.WaitForLog("Command from Owner (level 100): userlist", kPromptly));
  // The command must show in the new log only. The old file must hold no such line at all, so the
  // earlier validate must not have been logged as a command either.
  EXPECT_EQ(bot.ReadFile("Vex.log.1").find("Command from"), std::string::npos);
}

TEST(OwnerE2eTest, TermStopsAConnectedBotCleanly) {
  ScriptedServer server("127.0.0.15");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", GoodConfig(server.address()));
  bot.WriteFile("users.lst", "Owner 100\n");
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(server.ConfirmLogin(0));
  ASSERT_TRUE(server.WaitForText(0, "/join Main\r\n", kPromptly));

  const auto signalledAt = Clock::now();
  bot.Signal(SIGTERM);
  // Waits up to 5 seconds although only 2.5 are allowed, so that a stop after 3 seconds fails as
  // too slow, with its status still known, rather than as no exit at all.
  const std::optional<int> status = bot.WaitForExit(seconds(5));
  ASSERT_TRUE(status.has_value()) << bot.Log();
  EXPECT_LT(Clock::now() - signalledAt, milliseconds(2500));
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // Stopping must be the very last line, so nothing may be logged after it.
  EXPECT_TRUE(bot.Log().ends_with(" Stopping\r\n")) << bot.Log();
  EXPECT_TRUE(server.WaitForClosed(0, kPromptly));
}

TEST(OwnerE2eTest, IntStopsTheBotDuringALoginBackOff) {
  ScriptedServer server("127.0.0.16");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", GoodConfig(server.address()));
  bot.WriteFile("users.lst", "Owner 100\n");
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  // The refusal is sent only once the password has arrived, so that it answers a complete login.
  ASSERT_TRUE(server.WaitForText(0, "secretpw\r\n", kPromptly));
  ASSERT_TRUE(server.SendLines(0, {"Login failed."}));
  // The bot now waits a minute before it tries again.
  ASSERT_TRUE(bot.WaitForLog("Waiting 60 seconds", kPromptly)) << bot.Log();

  const auto signalledAt = Clock::now();
  bot.Signal(SIGINT);
  const std::optional<int> status = bot.WaitForExit(seconds(5));
  ASSERT_TRUE(status.has_value()) << bot.Log();
  // Far below the 60 seconds of the back-off, so the signal has to cut the wait short; a bot that
  // slept it out would not even exit within the 5 seconds above.
  EXPECT_LT(Clock::now() - signalledAt, milliseconds(2500));
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(bot.Log().ends_with(" Stopping\r\n")) << bot.Log();
  // Still the one connection from the start: stopping must not set off another login attempt.
  EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST(OwnerE2eTest, ALogThatCannotBeOpenedIsReported) {
  ScriptedServer server("127.0.0.17");
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", GoodConfig(server.address()));
  bot.WriteFile("users.lst", "Owner 100\n");
  // A directory under the log's name makes opening it for writing fail even for root, whom file
  // permissions would not hold back.
  std::filesystem::create_directory(bot.workDir() / "Vex.log");
  ASSERT_TRUE(bot.Start()) << bot.error();
  // It runs all the same.
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(server.WaitForText(0, "secretpw\r\n", kPromptly));
  // The password has reached the server by now, so start-up is past the point where the log is
  // opened and the message can be compared whole.
  EXPECT_EQ(bot.Stderr(),
            "Vex.log: cannot open: Is a directory; running without a log\n");
  EXPECT_TRUE(bot.running());
}

TEST(OwnerE2eTest, MistakesThatStopStartUpNameTheKey) {
  ScriptedServer server("127.0.0.18");
  ASSERT_TRUE(server.listening()) << server.error();
  const std::string good = GoodConfig(server.address());
  struct Row {
    std::string config;
    std::string message;
  };
  // The two password rows differ only in what follows the '='. With nothing there the password
  // counts as not set; with two spaces it counts as empty. The last row turns the server line into
  // a comment, which leaves the key unset.
  const Row kRows[] = {
      {Replace(good, "username =", "username"),
       "Vex.cfg: username is not set\n"},
      {Replace(good, "= secretpw", "="), "Vex.cfg: password is not set\n"},
      {Replace(good, "= secretpw", "=  "), "Vex.cfg: password is empty\n"},
      {Replace(good, "server =", "; server ="), "Vex.cfg: server is not set\n"},
  };
  for (const Row& row : kRows) {
    BotProcess bot;
    bot.WriteFile("Vex.cfg", row.config);
    bot.WriteFile("users.lst", "Owner 100\n");
    // Run without options, so this is a real start that must end by itself with status 1.
    EXPECT_EQ(bot.Run({}), std::optional<int>(1));
    EXPECT_EQ(bot.Stderr(), row.message);
    EXPECT_EQ(bot.Stdout(), "");
  }
  // Has to be read before the bot below starts, because that one does connect.
  EXPECT_EQ(server.ConnectionCount(), 0u);

  // The byte-order mark an editor puts first no longer hides the account.
  BotProcess bot;
  bot.WriteFile("Vex.cfg", "\xEF\xBB\xBF" + good);
  bot.WriteFile("users.lst", "Owner 100\n");
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(server.WaitForText(0, "secretpw\r\n", kPromptly));
  // Compares everything received so far, so a mark that slipped into the account name would show.
  // Printable on both sides keeps the two control bytes readable when the test fails.
  EXPECT_EQ(Printable(server.Received(0)),
            Printable("\x03\x04Robo\r\nsecretpw\r\n"));
}

}  // namespace
}  // namespace vex::e2e
