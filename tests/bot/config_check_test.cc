// vex --check on the owner's mistakes: each is reported with its file and
// line, the verdict is the exit status, and nothing is written or
// connected to.

#include "bot/config_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/bot_fixture.h"
#include "support/fake_platform.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;

const std::string kConfig =
    "username = Robo\n"
    "password = secretpw\n"
    "server = 10.0.0.1\n"
    "home = Main\n"
    "userlist = VexU.lst\n"
    "accesspassword = letmein\n";
const std::string kUserList = "*lamer* 0\nOwner 100\n";
// What the report says of kUserList, one line an entry, oldest first. Rows with another list spell
// out their own levels.
const std::string kLevels =
    "Levels from VexU.lst (where patterns overlap, the later line wins):\n"
    "  *lamer* 0: shitlisted, banned on sight\n"
    "  Owner 100: every command\n";

// Replaces the first occurrence alone and returns the text unchanged when `from` is absent, so a
// row whose `from` does not occur would run on the correct configuration without a word. Texts
// such as "= Main" are chosen to fit a single place.
std::string Replace(std::string text, const std::string& from,
                    const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Sorted because directory_iterator gives no fixed order; two listings can then be compared as
// they are. Subdirectories are named but not entered.
std::vector<std::string> Listing() {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(".")) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ConfigCheckTest : public ::testing::Test {
 protected:
  // Files as an owner who keeps them to himself makes them; the test of
  // files others can read makes its own.
  ConfigCheckTest()
      : previous_(std::filesystem::current_path()), umask_(umask(077)) {
    // The configuration and the lists are opened by relative names, so the test directory has to
    // be the working directory.
    std::filesystem::current_path(dir.path());
  }
  // The working directory and the umask belong to the whole process and would carry over into
  // later tests. This body runs before the members are destroyed, so the process has left the
  // directory before `dir` goes.
  ~ConfigCheckTest() override {
    umask(umask_);
    std::filesystem::current_path(previous_);
  }

  // Runs the check; the report goes to `report`.
  int Check() {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    const int status = RunCheck(platform, out);
    // open_memstream brings `data` and `size` up to date only on a flush or close, so the stream
    // is closed before they are read. The buffer belongs to the caller, who frees it.
    std::fclose(out);
    report.assign(data, size);
    std::free(data);
    return status;
  }

  TempDir dir;
  FakePlatform platform;
  std::string report;

 private:
  std::filesystem::path previous_;
  // The mask that umask(077) handed back when it was replaced. Under 077 a file created with mode
  // 0666 ends as 0600, which keeps the notes on files others can read out of the other tests.
  mode_t umask_;
};

// Each row holds the two files and the whole report, compared exactly, so order counts as well as
// wording: notes on Vex.cfg, skipped lines of the list, the levels, the overridden entries, then
// the number of problems.
TEST_F(ConfigCheckTest, ReportsEveryMistakeWithItsLine) {
  struct Case {
    const char* what;
    std::string config;
    // Empty means no file at all; a list without entries needs some text, such as a comment.
    std::string userList;
    std::string report;
  };
  // A later line overrides an earlier one for the names both match. "A* 20" after "*ann* 75" takes
  // ann but not xann, so it is reported for some names only; after "Ann 75" it takes the whole
  // entry. A broad line that comes first, as "* 20" before "Owner 100", overrides nothing and is
  // no problem.
  const std::vector<Case> kCases = {
      {"nothing wrong", kConfig, kUserList, kLevels + "No problems found.\n"},
      {"byte-order marks", "\xEF\xBB\xBF" + kConfig, "\xEF\xBB\xBF" + kUserList,
       kLevels + "No problems found.\n"},
      {"a tab before the level", kConfig, "*lamer* 0\nOwner\t100\n",
       kLevels + "No problems found.\n"},
      {"an empty user list", kConfig, "; nobody yet\n",
       "VexU.lst lists nobody: everybody has level 50.\n"
       "No problems found.\n"},
      {"a level that is no number", kConfig, "*lamer* 0\nOwner high\n",
       "Skipped VexU.lst line 2: the level \"high\" of \"Owner\" is not a "
       "whole number.\n"
       "Levels from VexU.lst (where patterns overlap, the later line wins):\n"
       "  *lamer* 0: shitlisted, banned on sight\n"
       "VexU.lst: nobody is left at level 100 or above: no one can add a "
       "user or change a level by command.\n"
       "2 problems found.\n"},
      {"no level", kConfig, "*lamer* 0\nOwner\nAnn 75\nBob -1\nCarl 60\n",
       "Skipped VexU.lst line 2: \"Owner\" has no level.\n"
       "Levels from VexU.lst (where patterns overlap, the later line wins):\n"
       "  *lamer* 0: shitlisted, banned on sight\n"
       "  Ann 75: the operator commands\n"
       "  Bob -1: shown by shitlist, but not banned\n"
       "  Carl 60: no command but validate and help\n"
       "VexU.lst: nobody is left at level 100 or above: no one can add a "
       "user or change a level by command.\n"
       "2 problems found.\n"},
      {"the master, then everybody banned", kConfig, "Carol 100\n* 0\n",
       "Levels from VexU.lst (where patterns overlap, the later line wins):\n"
       "  Carol 100: level 0 from the later \"* 0\": shitlisted, banned on "
       "sight\n"
       "  * 0: shitlisted, banned on sight\n"
       "VexU.lst: \"Carol 100\" is overridden by the later \"* 0\": the "
       "master Carol falls to level 0, shitlisted, banned on sight.\n"
       "VexU.lst: nobody is left at level 100 or above: no one can add a "
       "user or change a level by command.\n"
       "2 problems found.\n"},
      {"the master, then everybody at 20", kConfig,
       "Owner 100\nCarol 100\n* 20\n",
       "Levels from VexU.lst (where patterns overlap, the later line wins):\n"
       "  Owner 100: level 20 from the later \"* 20\": no command but "
       "validate and help\n"
       "  Carol 100: level 20 from the later \"* 20\": no command but "
       "validate and help\n"
       "  * 20: no command but validate and help\n"
       "VexU.lst: \"Owner 100\" is overridden by the later \"* 20\": the "
       "master Owner falls to level 20, no command but validate and help.\n"
       "VexU.lst: \"Carol 100\" is overridden by the later \"* 20\": the "
       "master Carol falls to level 20, no command but validate and help.\n"
       "VexU.lst: nobody is left at level 100 or above: no one can add a "
       "user or change a level by command.\n"
       "3 problems found.\n"},
      {"an operator lowered, a pattern taken in part", kConfig,
       "Owner 100\nAnn 75\n*ann* 75\nA* 20\n",
       "Levels from VexU.lst (where patterns overlap, the later line wins):\n"
       "  Owner 100: every command\n"
       "  Ann 75: level 20 from the later \"A* 20\": no command but "
       "validate and help\n"
       "  *ann* 75: the operator commands; ann, for one, has level 20 from "
       "the later \"A* 20\"\n"
       "  A* 20: no command but validate and help\n"
       "VexU.lst: \"Ann 75\" is overridden by the later \"A* 20\": Ann "
       "has level 20, no command but validate and help.\n"
       "VexU.lst: \"*ann* 75\" is overridden for some names by the later "
       "\"A* 20\": ann, for one, has level 20, no command but validate "
       "and help.\n"
       "2 problems found.\n"},
      {"exceptions after a broad line", kConfig, "* 20\n*lamer* 0\nOwner 100\n",
       "Levels from VexU.lst (where patterns overlap, the later line wins):\n"
       "  * 20: no command but validate and help\n"
       "  *lamer* 0: shitlisted, banned on sight\n"
       "  Owner 100: every command\n"
       "No problems found.\n"},
      {"a comment after home", Replace(kConfig, "= Main", "= Main ; ours"),
       kUserList,
       "Vex.cfg line 4: home holds ';', which starts no comment there: the "
       "bot joins \"Main ; ours\".\n" +
           kLevels + "1 problem found.\n"},
      {"both after home", Replace(kConfig, "= Main", "= Main ; ours "),
       kUserList,
       "Vex.cfg line 4: home holds ';', which starts no comment there: the "
       "bot joins \"Main ; ours \".\n"
       "Vex.cfg line 4: home ends in blanks, which are part of the name: the "
       "bot joins \"Main ; ours \".\n" +
           kLevels + "2 problems found.\n"},
      {"blanks after home", Replace(kConfig, "= Main", "= Main  "), kUserList,
       "Vex.cfg line 4: home ends in blanks, which are part of the name: the "
       "bot joins \"Main  \".\n" +
           kLevels + "1 problem found.\n"},
      {"no '=' after username", Replace(kConfig, "username =", "username"),
       kUserList,
       "Skipped Vex.cfg line 1: no '=' after \"username\".\n"
       "Vex.cfg: username is not set.\n" +
           kLevels + "2 problems found.\n"},
      {"the example's passwords",
       Replace(Replace(kConfig, "secretpw", "change-me"), "letmein",
               "change-me-too"),
       kUserList,
       "Vex.cfg: password is still the example's \"change-me\"; choose your "
       "own.\n"
       "Vex.cfg: accesspassword is still the example's \"change-me-too\"; "
       "choose your own.\n" +
           kLevels + "2 problems found.\n"},
      {"blank values and missing keys",
       "username =  \nuserlist = VexU.lst\naccesspassword = \t\n", kUserList,
       "Vex.cfg: username is empty.\n"
       "Vex.cfg: password is not set.\n"
       "Vex.cfg: server is not set.\n"
       "Vex.cfg: home is not set.\n"
       "Vex.cfg: accesspassword is empty: nobody can validate, so the bot "
       "obeys no command.\n" +
           kLevels + "5 problems found.\n"},
      {"no access password", Replace(kConfig, "accesspassword = letmein\n", ""),
       kUserList,
       "Vex.cfg: accesspassword is not set: nobody can validate, so the bot "
       "obeys no command.\n" +
           kLevels + "1 problem found.\n"},
      {"a name that resolves", Replace(kConfig, "10.0.0.1", "chat.example.net"),
       kUserList,
       "Vex.cfg: server chat.example.net resolves to 192.0.2.7.\n" + kLevels +
           "No problems found.\n"},
      {"a misspelt name", Replace(kConfig, "10.0.0.1", "chat.exmaple.net"),
       kUserList,
       "Vex.cfg: server \"chat.exmaple.net\" does not resolve.\n" + kLevels +
           "1 problem found.\n"},
      {"a port", Replace(kConfig, "10.0.0.1", "chat.example.net:6112"),
       kUserList,
       "Vex.cfg: server \"chat.example.net:6112\" does not resolve; give the "
       "host alone: the port is always 6112.\n" +
           kLevels + "1 problem found.\n"},
      {"no address", Replace(kConfig, "10.0.0.1", "999.1.1.1"), kUserList,
       "Vex.cfg: server \"999.1.1.1\" is not an IPv4 address.\n" + kLevels +
           "1 problem found.\n"},
      {"words lost, a key twice, a bad setting, an unknown key",
       kConfig +
           "password = pass word\nopflags = ops\ncolour = red\nhome = Hall\n",
       kUserList,
       "Changed Vex.cfg line 7: password takes one word; the rest is "
       "ignored.\n"
       "Changed Vex.cfg line 2: password is set again on line 7, which "
       "counts.\n"
       "Skipped Vex.cfg line 8: opflags must be a number, decimal or 0x-hex.\n"
       "Unrecognized token \"colour\" in config file line 9.\n"
       "Changed Vex.cfg line 4: home is set again on line 10, which counts.\n" +
           kLevels + "5 problems found.\n"},
      {"the settings of the server's limits",
       kConfig + "opflags = 0x0b\nquota = 4 5 40 160\nseenlimit = 0\n",
       kUserList,
       "Skipped Vex.cfg line 9: seenlimit must be a whole number from 1 to "
       "1000000000.\n" +
           kLevels + "1 problem found.\n"},
      {"refusals told", kConfig + "refusals = tell\n", kUserList,
       kLevels + "No problems found.\n"},
      {"refusals neither told nor silent", kConfig + "refusals = loud\n",
       kUserList,
       "Skipped Vex.cfg line 7: refusals must be tell or silent.\n" + kLevels +
           "1 problem found.\n"},
      {"no user list file", kConfig, "",
       "cannot open VexU.lst: No such file or directory.\n"
       "1 problem found.\n"},
  };
  // The lowest byte is the first part of the address: 0xC0 is 192, then 0x00, 0x02 and 0x07 give
  // 0, 2 and 7.
  platform.hosts["chat.example.net"] = 0x070200C0;  // 192.0.2.7
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Files stay from row to row; without this, the row with no user list would find the one
    // before.
    std::filesystem::remove("VexU.lst");
    WriteFile("Vex.cfg", c.config);
    if (!c.userList.empty()) WriteFile("VexU.lst", c.userList);
    const std::vector<std::string> before = Listing();
    // The last line and the exit status have to agree: 0 without problems, 1 with one or more.
    // Lines that only inform, such as the levels or the address a name resolves to, do not count
    // as problems.
    const bool clean = c.report.ends_with("No problems found.\n");
    EXPECT_EQ(Check(), clean ? 0 : 1);
    EXPECT_EQ(report, c.report);
    // It wrote nothing: no log, no lock, no save.
    EXPECT_EQ(Listing(), before);
  }
  EXPECT_EQ(platform.socketsOpened, 0);
  EXPECT_EQ(platform.lookups,
            (std::vector<std::string>{"chat.example.net", "chat.exmaple.net",
                                      "chat.example.net:6112"}));
}

// File modes are set on disk, while unwritable directories and running as root are only claimed by
// the fake platform. The rows thus need no special rights, and the files can still be rewritten
// between them.
TEST_F(ConfigCheckTest, FilesAndRightsTheBotWillMeet) {
  struct Case {
    const char* what;
    mode_t configMode;
    mode_t userListMode;
    // Directories the fake platform calls not writable; the empty name stands for the working
    // directory.
    std::set<std::string> readOnly;
    bool root;
    std::string userListPath;
    std::string before;  // what comes before the levels
    std::string after;   // what comes after them
  };
  // Read permission for others is what counts, not for the group: 0640 on Vex.cfg passes in the
  // second row, where 0604 on the list is reported. An unwritable working directory gets one note
  // that covers the list saved there too; a list elsewhere gets a note about its own directory.
  const std::vector<Case> kCases = {
      {"a configuration others can read",
       0644,
       0600,
       {},
       false,
       "VexU.lst",
       "Vex.cfg: every user of this machine can read it, and it holds both "
       "passwords; chmod o-r Vex.cfg.\n",
       "1 problem found.\n"},
      {"a user list others can read",
       0640,
       0604,
       {},
       false,
       "VexU.lst",
       "VexU.lst: every user of this machine can read it, and it holds "
       "everybody's level; chmod o-r VexU.lst.\n",
       "1 problem found.\n"},
      {"a working directory the bot cannot write",
       0600,
       0600,
       {""},
       false,
       "VexU.lst",
       "This directory is not writable: the bot cannot write Vex.log and "
       "Vex.lock here, nor save VexU.lst.\n",
       "1 problem found.\n"},
      {"a user list in a directory the bot cannot write",
       0600,
       0600,
       {"lists"},
       false,
       "lists/VexU.lst",
       "lists/VexU.lst: the directory lists is not writable: every save of "
       "the user list would fail.\n",
       "1 problem found.\n"},
      {"root, told but not counted",
       0600,
       0600,
       {},
       true,
       "VexU.lst",
       "",
       "Running as root: run the bot itself as an ordinary user, never as "
       "root.\n"
       "No problems found.\n"},
  };
  std::filesystem::create_directory("lists");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFile("Vex.cfg", Replace(kConfig, "= VexU.lst", "= " + c.userListPath));
    WriteFile(c.userListPath, kUserList);
    // The fixture's umask strips the bits for others from new files, and files stay from row to
    // row, so each row sets both modes itself. A failure ends the test, as the report would mean
    // nothing with other modes.
    ASSERT_EQ(chmod("Vex.cfg", c.configMode), 0);
    ASSERT_EQ(chmod(c.userListPath.c_str(), c.userListMode), 0);
    platform.readOnlyDirectories = c.readOnly;
    platform.runsAsRoot = c.root;
    // The note on root follows the levels without being counted, so its row still ends in "No
    // problems found." and needs status 0.
    EXPECT_EQ(Check(), c.after.ends_with("No problems found.\n") ? 0 : 1);
    EXPECT_EQ(report, c.before + Replace(kLevels, "VexU.lst", c.userListPath) +
                          c.after);
  }
}

TEST_F(ConfigCheckTest, ListsEveryNoteButOnlyAHundredLevels) {
  std::string config = kConfig;
  for (int i = 0; i < 200'000; ++i) config += "a=b\n";
  WriteFile("Vex.cfg", config);
  std::string userList;
  // Of u0 to u149 the oldest 100 are shown, ending with u99, and 50 are only counted. That nobody
  // reaches level 100 is one more problem, which with the 200000 notes makes 200001.
  for (int i = 0; i < 150; ++i) userList += "u" + std::to_string(i) + " 50\n";
  WriteFile("VexU.lst", userList);
  EXPECT_EQ(Check(), 1);
  size_t notes = 0;
  // Stepping one past each match lets the search move on; without it, find would return the same
  // place forever.
  for (size_t at = 0;
       (at = report.find("Unrecognized token \"a\"", at)) != std::string::npos;
       ++at) {
    ++notes;
  }
  EXPECT_EQ(notes, 200'000u);
  EXPECT_NE(report.find("Unrecognized token \"a\" in config file line "
                        "200006.\n"),
            std::string::npos);
  // The oldest hundred entries, then the count of the rest.
  EXPECT_NE(report.find("  u99 50: no command but validate and help\n"
                        "  50 more entries not shown.\n"
                        "VexU.lst: nobody is left at level 100 or above: no "
                        "one can add a user or change a level by command.\n"
                        "200001 problems found.\n"),
            std::string::npos)
      << report.substr(report.size() - 300);
  EXPECT_EQ(report.find("  u100 50"), std::string::npos);
}

TEST_F(ConfigCheckTest, NamesThatCouldDriveTheTerminalAreEscaped) {
  WriteFile("Vex.cfg", kConfig);
  // A command saves whatever bytes a user whispered.
  WriteFile("VexU.lst",
            "Owner 100\nEvil\x1b]0;owned\x07 75\nMallory \x1b[2Jx\n");
  EXPECT_EQ(Check(), 1);
  EXPECT_EQ(report,
            "Skipped VexU.lst line 3: the level \"\\x1b[2Jx\" of "
            "\"Mallory\" is not a whole number.\n"
            "Levels from VexU.lst (where patterns overlap, the later line "
            "wins):\n"
            "  Owner 100: every command\n"
            "  Evil\\x1b]0;owned\\x07 75: the operator commands\n"
            "1 problem found.\n");
}

TEST_F(ConfigCheckTest, TheBanFileIsReadAsTheBotReadsIt) {
  WriteFile("Vex.cfg", kConfig);
  WriteFile("VexU.lst", kUserList);
  WriteFile("VexB.lst",
            "; bans\nBob\t1799100000\t1799096400\tOwner\tspamming\n"
            "Carl\t0\t1799096400\tOwner\t\nDave\tsoon\t1\tOwner\tx\n");
  EXPECT_EQ(Check(), 1);
  EXPECT_EQ(report, kLevels +
                        "Skipped VexB.lst line 4: not a ban (name, until, "
                        "banned at, by and reason, apart by tabs).\n"
                        "VexB.lst holds 2 bans made by command, 1 of them with "
                        "a time.\n"
                        "1 problem found.\n");

  std::filesystem::remove("VexB.lst");
  // A directory under the file's name exists but cannot be read as a list. The checks below match
  // the text on both sides of the reason and leave the reason itself open.
  std::filesystem::create_directory("VexB.lst");
  EXPECT_EQ(Check(), 1);
  EXPECT_NE(report.find("VexB.lst: "), std::string::npos) << report;
  EXPECT_NE(report.find(": the bot would keep no bans, and lift none on "
                        "time.\n"),
            std::string::npos)
      << report;
}

TEST_F(ConfigCheckTest, ReportsTheBadLinesOfTheAnswersFile) {
  struct Case {
    const char* what;
    const char* answers;  // null: no such file
    std::string report;   // after the levels
  };
  const std::vector<Case> kCases = {
      {"good lines", "; answers\nwhat is vex* = %n: a channel bot\n",
       "responses.txt holds 1 answer.\nNo problems found.\n"},
      {"bad lines",
       "what is vex* = %n: a channel bot\n\nno separator\n = no pattern\n"
       "hi* = two\rlines\nbye* = Bye, %n.\n",
       "Skipped responses.txt line 3: no '=' between a pattern and a "
       "reply.\n"
       "Skipped responses.txt line 4: no pattern before '='.\n"
       "Skipped responses.txt line 5: it holds a carriage return inside.\n"
       "responses.txt holds 2 answers.\n"
       "3 problems found.\n"},
      {"no file", nullptr,
       "responses.txt: cannot open: No such file or directory.\n"
       "1 problem found.\n"},
  };
  WriteFile("VexU.lst", kUserList);
  // The responses key is what brings the answers file in; kConfig has no such key, so the reports
  // of the other tests say nothing about answers.
  WriteFile("Vex.cfg", kConfig + "responses = responses.txt\n");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Takes away the file of the row before, so that the last row meets none; removing a file that
    // does not exist is no error.
    std::filesystem::remove("responses.txt");
    if (c.answers != nullptr) WriteFile("responses.txt", c.answers);
    const bool clean = c.report.ends_with("No problems found.\n");
    EXPECT_EQ(Check(), clean ? 0 : 1);
    EXPECT_EQ(report, kLevels + c.report);
  }
}

// Without Vex.cfg the check goes no further: the user list is missing as well, yet one problem is
// told.
TEST_F(ConfigCheckTest, AMissingConfigurationIsReported) {
  EXPECT_EQ(Check(), 1);
  EXPECT_EQ(report,
            "Vex.cfg: cannot open: No such file or directory.\n"
            "1 problem found.\n");
  EXPECT_TRUE(Listing().empty());
}

}  // namespace
}  // namespace vex
