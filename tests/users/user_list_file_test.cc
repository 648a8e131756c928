#include "users/user_list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/bot_fixture.h"
#include "support/fake_platform.h"

namespace vex {

namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::ReadFile;
using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;

using Entries = std::vector<std::pair<std::string, int>>;

// The list, newest first.
Entries EntriesOf(const UserList& list) {
  // Reduced to name and level, two lists can be compared with == and printed by a failing check;
  // other fields of an entry play no part in these tests.
  Entries entries;
  for (const UserEntry& entry : list.Entries()) {
    entries.emplace_back(entry.name, entry.level);
  }
  return entries;
}

// The three comment lines a save puts first. The path is part of them, so the expected bytes
// depend on the test's own directory. Each line starts with ';', which makes a later load pass
// over them.
std::string Header(const std::string& path) {
  return ";\r\n; " + path + " ~ User Access list.\r\n;\r\n";
}

// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(directory)) {
    names.push_back(item.path().filename().string());
  }
  // directory_iterator promises no order, so a comparison needs the names sorted.
  std::sort(names.begin(), names.end());
  return names;
}

class UserListFileTest : public ::testing::Test {
 protected:
  // Loads `contents` into a fresh list.
  Entries Load(const std::string& contents,
               std::vector<std::string>* skipped = nullptr) {
    WriteFile(path, contents);
    UserList list(platform);
    std::string failure;
    const NoteSink note = [&](const std::string& message) {
      if (skipped) skipped->push_back(message);
    };
    EXPECT_EQ(LoadUserList(list, path, note, &failure), 1) << failure;
    return EntriesOf(list);
  }

  TempDir dir;
  FakePlatform platform;
  // Must stay below `dir`: members are initialised in the order they are declared, and this one
  // calls dir.File.
  std::string path = dir.File("users.lst");
};

TEST_F(UserListFileTest, LoadReadsPatternAndLevelLines) {
  struct Case {
    const char* label;
    std::string contents;
    Entries entries;  // newest first
  };
  // The longest pattern a line may carry; one character more and the line is skipped, as
  // LoadSkipsAndReportsOverlongPatterns shows.
  const std::string p127(127, 'p');
  // None of these inputs may produce a note. The NUL case passes its length, 16, because a string
  // built from the bare literal would stop at the NUL: "bob 1" is 5 bytes, then NUL, " x" and a
  // line end make 9, and "carl 2" with its line end makes 16. The rest of the line after the NUL
  // is dropped, but the next line is still read.
  const std::vector<Case> kCases = {
      {"empty file", "", {}},
      {"comments", "; bob 1\n/ bob 2\n;\n//x 3\n", {}},
      {"blank lines", "\n   \n\r\n", {}},
      {"space before ';'", " ;x 5\n", {{";x", 5}}},
      {"tab between pattern and level", "bob\t100\n", {{"bob", 100}}},
      {"tabs and spaces", "\tbob \t 7\t\n", {{"bob", 7}}},
      {"text after the level", "bob 100 extra words\n", {{"bob", 100}}},
      {"spaces around", "  bob   100   \n", {{"bob", 100}}},
      {"signs", "a -5\nb +7\nc 007\n", {{"c", 7}, {"b", 7}, {"a", -5}}},
      {"byte-order mark", "\xEF\xBB\xBFOwner 100\n", {{"Owner", 100}}},
      {"byte-order mark before a comment",
       "\xEF\xBB\xBF; list\nbob 1\n",
       {{"bob", 1}}},
      {"no line end", "bob 1", {{"bob", 1}}},
      {"NUL ends the line",
       std::string("bob 1\0 x\ncarl 2\n", 16),
       {{"carl", 2}, {"bob", 1}}},
      {"CR LF lines", "bob 1\r\ncarl 2\r\n;c 3\r\n", {{"carl", 2}, {"bob", 1}}},
      {"CR alone ends the level", "bob 4\r", {{"bob", 4}}},
      {"later line first",
       "*lamer* 0\nbob 100\n",
       {{"bob", 100}, {"*lamer*", 0}}},
      {"127 characters", p127 + " 9\n", {{p127, 9}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> notes;
    EXPECT_EQ(Load(c.contents, &notes), c.entries);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // vector.
    EXPECT_TRUE(notes.empty()) << notes.front();
  }
}

// Each line that is not loaded as it stands is described with its line
// number; a level that is not a whole number is never read as 0, which
// would shitlist the very user it names.
TEST_F(UserListFileTest, LoadReportsEveryLineItSkipsOrReadsInPieces) {
  struct Case {
    const char* label;
    std::string contents;
    Entries entries;                 // newest first
    std::vector<std::string> notes;  // after "Skipped <path> line "
  };
  const std::vector<Case> kCases = {
      {"level not a number",
       "x 1\nOwner high\n",
       {{"x", 1}},
       {"Skipped line 2: the level \"high\" of \"Owner\" is not a whole "
        "number."}},
      {"digits then letters",
       "bob 10x\n",
       {},
       {"Skipped line 1: the level \"10x\" of \"bob\" is not a whole "
        "number."}},
      {"sign alone",
       "bob -\n",
       {},
       {"Skipped line 1: the level \"-\" of \"bob\" is not a whole "
        "number."}},
      {"past 32 bits",
       "bob 2147483648\nann -2147483648\n",
       {{"ann", INT32_MIN}},
       {"Skipped line 1: the level \"2147483648\" of \"bob\" is not a whole "
        "number."}},
      {"no level",
       "\n  \nbob\n",
       {},
       {"Skipped line 3: \"bob\" has no level."}},
      {"no level, trailing blank",
       "bob \t\r\n",
       {},
       {"Skipped line 1: \"bob\" has no level."}},
      {"the first line of a name counts",
       "bob 10\nann 5\nBOB 90\n",
       {{"ann", 5}, {"bob", 10}},
       {"Skipped line 3: \"BOB\" is listed on line 1 already, which "
        "counts."}},
      {"a line in pieces",
       "bob 7" + std::string(249, ' ') + "carl 9\n",
       {{"carl", 9}, {"bob", 7}},
       {"Changed line 1: longer than 254 characters; the rest is read as "
        "line 2."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> notes;
    EXPECT_EQ(Load(c.contents, &notes), c.entries);
    std::vector<std::string> expected;
    for (const std::string& note : c.notes) {
      const size_t space = note.find(' ');
      expected.push_back(note.substr(0, space) + " " + path +
                         note.substr(space));
    }
    EXPECT_EQ(notes, expected);
  }
}

TEST_F(UserListFileTest, LoadSkipsAndReportsOverlongPatterns) {
  const std::string p128(128, 'p');
  std::vector<std::string> skipped;
  const Entries loaded =
      Load("a 1\n" + p128 + " 5\nb 2\n" + p128 + "x 3\n", &skipped);
  // Cut to 127 characters the pattern would name other users.
  EXPECT_EQ(loaded, (Entries{{"b", 2}, {"a", 1}}));
  EXPECT_EQ(skipped,
            (std::vector<std::string>{
                "Skipped " + path +
                    " line 2: the pattern is longer than 127 characters.",
                "Skipped " + path +
                    " line 4: the pattern is longer than 127 characters."}));
}

TEST_F(UserListFileTest, LoadAddsToTheListWithoutClearing) {
  WriteFile(path, "bob 9\ncarl 1\n");
  UserList list(platform);
  list.Add("bob", 0, 3);
  list.Add("ann", 0, 4);
  ASSERT_EQ(LoadUserList(list, path, nullptr, nullptr), 1);
  // "bob" is listed already, so the line "bob 9" changes neither his level 3 nor his place at the
  // tail; "carl" is new and goes to the head. The load still counts as a success.
  EXPECT_EQ(EntriesOf(list), (Entries{{"carl", 1}, {"ann", 4}, {"bob", 3}}));
}

TEST_F(UserListFileTest, LoadOfAMissingFileFails) {
  UserList list(platform);
  list.Add("kept", 0, 1);
  std::string failure;
  EXPECT_EQ(LoadUserList(list, dir.File("absent.lst"), nullptr, &failure), 0);
  EXPECT_NE(failure.find("absent.lst"), std::string::npos) << failure;
  // A failed load leaves the entries that were there before.
  EXPECT_EQ(EntriesOf(list), (Entries{{"kept", 1}}));
  // The reason is optional: with a null pointer the result is still 0.
  EXPECT_EQ(LoadUserList(list, dir.File("absent.lst"), nullptr, nullptr), 0);
}

TEST_F(UserListFileTest, LoadOfSomethingUnreadableFails) {
  // A directory opens like a file but cannot be read: taking it for an
  // empty user list would start the bot without its shitlist.
  UserList list(platform);
  std::string failure;
  EXPECT_EQ(LoadUserList(list, dir.path(), nullptr, &failure), 0);
  EXPECT_NE(failure.find(dir.path()), std::string::npos) << failure;
  EXPECT_NE(failure.find("directory"), std::string::npos) << failure;
}

TEST_F(UserListFileTest, SaveWritesHeaderThenEntriesOldestFirst) {
  UserList list(platform);
  list.Add("a", 0, 1);
  list.Add("b", 0, -2);
  list.Add("*lamer*", 0, 0);
  std::string failure;
  ASSERT_EQ(SaveUserList(list, path, &failure), 1) << failure;
  // Spelled out instead of calling Header, so the header text is checked against a literal here.
  // The entries come oldest first, the reverse of what EntriesOf gives.
  EXPECT_EQ(ReadFile(path), ";\r\n; " + path +
                                " ~ User Access list.\r\n;\r\n"
                                "a 1\r\nb -2\r\n*lamer* 0\r\n");
  // No temporary file may remain beside the saved one.
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"users.lst"});
}

TEST_F(UserListFileTest, LoadAndSaveKeepOrderAndPrecedence) {
  WriteFile(path, "; mine\r\n* 20\r\nbob 100\r\nb* 30\r\n");
  UserList first(platform);
  ASSERT_EQ(LoadUserList(first, path, nullptr, nullptr), 1);
  // The newest matching entry decides, not the highest level or the exact name: "bob" fits all
  // three lines, and "b* 30", the last in the file, beats "bob 100". "zed" fits only "*".
  EXPECT_EQ(first.LevelOf("bob"), 30);
  EXPECT_EQ(first.LevelOf("bill"), 30);
  EXPECT_EQ(first.LevelOf("zed"), 20);

  // Twice round: every cycle gives the same list and the same bytes.
  std::string saved;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    UserList list(platform);
    ASSERT_EQ(LoadUserList(list, path, nullptr, nullptr), 1);
    EXPECT_EQ(EntriesOf(list), EntriesOf(first));
    ASSERT_EQ(SaveUserList(list, path, nullptr), 1);
    const std::string bytes = ReadFile(path);
    // The comment "; mine" is gone, since comments are not kept in the list. The second round
    // reads a file that already has a header, and the save must write one header, not add another.
    EXPECT_EQ(bytes, Header(path) + "* 20\r\nbob 100\r\nb* 30\r\n");
    if (round > 0) {
      EXPECT_EQ(bytes, saved);
    }
    saved = bytes;
  }
  UserList last(platform);
  ASSERT_EQ(LoadUserList(last, path, nullptr, nullptr), 1);
  EXPECT_EQ(last.LevelOf("bob"), 30);
  EXPECT_EQ(last.LevelOf("zed"), 20);
}

TEST_F(UserListFileTest, PatternsThatLookLikeCommentsSurviveARoundTrip) {
  // A line with a blank before ';' or '/' is an entry, so such patterns get
  // into the list; saving must not turn them into comments.
  WriteFile(path, "a 1\n ;x 5\n /y* 0\nb 2\n");
  UserList first(platform);
  ASSERT_EQ(LoadUserList(first, path, nullptr, nullptr), 1);
  // The blank before ';' and '/' is not part of the stored pattern, so a save that wrote just
  // pattern and level would put the mark in the first column, where a load takes it for a comment.
  ASSERT_EQ(EntriesOf(first),
            (Entries{{"b", 2}, {"/y*", 0}, {";x", 5}, {"a", 1}}));
  ASSERT_EQ(SaveUserList(first, path, nullptr), 1);
  UserList again(platform);
  ASSERT_EQ(LoadUserList(again, path, nullptr, nullptr), 1);
  EXPECT_EQ(EntriesOf(again), EntriesOf(first));
  EXPECT_EQ(again.LevelOf("/yes"), 0);
}

TEST_F(UserListFileTest, SaveOfAnEmptyListWritesOnlyTheHeader) {
  WriteFile(path, "old 1\r\n");
  UserList list(platform);
  // An empty list is a valid thing to save: the old entry must go, and the result is 1.
  ASSERT_EQ(SaveUserList(list, path, nullptr), 1);
  EXPECT_EQ(ReadFile(path), Header(path));
  UserList reloaded(platform);
  ASSERT_EQ(LoadUserList(reloaded, path, nullptr, nullptr), 1);
  EXPECT_EQ(reloaded.Count(), 0);
}

TEST_F(UserListFileTest, SaveReplacesALongerFileCompletely) {
  UserList many(platform);
  for (int i = 0; i < 50; ++i) many.Add("user" + std::to_string(i), 0, i);
  ASSERT_EQ(SaveUserList(many, path, nullptr), 1);
  UserList few(platform);
  few.Add("x", 0, 1);
  ASSERT_EQ(SaveUserList(few, path, nullptr), 1);
  // One entry replaces fifty; any bytes left from the longer file would show up after "x 1".
  EXPECT_EQ(ReadFile(path), Header(path) + "x 1\r\n");
}

TEST_F(UserListFileTest, EachSaveKeepsThePreviousFileAsABackup) {
  UserList list(platform);
  list.Add("a", 0, 1);
  // The first save has nothing to keep.
  ASSERT_EQ(SaveUserList(list, path, nullptr), 1);
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
  const std::string first = ReadFile(path);

  // A hand edit is what the next save keeps.
  WriteFile(path, first + "Bob 75\r\n");
  list.Add("b", 0, 2);
  ASSERT_EQ(SaveUserList(list, path, nullptr), 1);
  EXPECT_EQ(ReadFile(path + ".bak"), first + "Bob 75\r\n");
  EXPECT_EQ(ReadFile(path), Header(path) + "a 1\r\nb 2\r\n");

  // The backup is replaced whole, and never written through a link planted
  // where its temporary name would be.
  const std::string elsewhere = dir.File("elsewhere");
  WriteFile(elsewhere, "untouched");
  std::filesystem::create_symlink(elsewhere, path + ".bak.tmp");
  list.Remove("b");
  ASSERT_EQ(SaveUserList(list, path, nullptr), 1);
  EXPECT_EQ(ReadFile(path + ".bak"), Header(path) + "a 1\r\nb 2\r\n");
  EXPECT_EQ(ReadFile(elsewhere), "untouched");
  EXPECT_EQ(Listing(dir.path()),
            (std::vector<std::string>{
                "elsewhere", std::filesystem::path(path).filename().string(),
                std::filesystem::path(path).filename().string() + ".bak"}));
}

TEST_F(UserListFileTest, SaveKeepsTheModeOfTheFileItReplaces) {
  WriteFile(path, "old 1\r\n");
  // chmod sets the mode exactly, whatever the umask. 0640 differs from the 0644 that a newly
  // created file commonly gets under umask 022, so a save that did not carry the mode over would
  // be noticed.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  UserList list(platform);
  list.Add("a", 0, 1);
  ASSERT_EQ(SaveUserList(list, path, nullptr), 1);
  // The word `struct` is needed because `stat` is also the name of a function.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits, which st_mode holds as well.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(UserListFileTest, FailedSaveGivesAReasonAndLeavesNoTrace) {
  UserList list(platform);
  list.Add("a", 0, 1);
  // The directory is missing.
  std::string failure;
  EXPECT_EQ(SaveUserList(list, dir.File("missing/users.lst"), &failure), 0);
  EXPECT_NE(failure.find("missing/users.lst"), std::string::npos) << failure;
  // This is the system's own text for ENOENT, so the reason has to include the cause and not just
  // the path.
  EXPECT_NE(failure.find("No such file or directory"), std::string::npos)
      << failure;
  EXPECT_EQ(EntriesOf(list), (Entries{{"a", 1}}));

  // The target is a directory that cannot be replaced: the temporary file
  // written beside it is removed again.
  const std::string target = dir.File("taken");
  std::filesystem::create_directory(target);
  // With a file inside, the directory cannot be removed the way an empty one could.
  WriteFile(target + "/inside", "x");
  failure.clear();
  EXPECT_EQ(SaveUserList(list, target, &failure), 0);
  EXPECT_NE(failure.find("taken"), std::string::npos) << failure;
  // This covers both failures: the first save must not have created "missing" either.
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"taken"});
}

// Start-up loads the configured file and reports what it skipped.
class UserListStartupTest : public ::vex::testing::BotTest {
 protected:
  int SetupWith(const std::string& userListPath) {
    const std::string config = dir.File("Vex.cfg");
    WriteFile(config,
              "username=Robo\r\npassword=pw\r\nserver=10.0.0.1\r\nuserlist=" +
                  userListPath + "\r\n");
    return bot.Setup(config.c_str());
  }
};

TEST_F(UserListStartupTest, SkippedLinesAreLogged) {
  const std::string path = dir.File("start.lst");
  WriteFile(path, std::string(128, 'p') + " 0\r\nbob 100\r\nOwner high\r\n");
  ASSERT_EQ(SetupWith(path), 1) << bot.setupError();
  EXPECT_EQ(EntriesOf(bot.accessList()), (Entries{{"bob", 100}}));
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{
                "Skipped " + path +
                    " line 1: the pattern is longer than 127 characters.",
                "Skipped " + path +
                    " line 3: the level \"high\" of \"Owner\" is not a whole "
                    "number."}));
}

TEST_F(UserListStartupTest, UnreadableUserListStopsStartUp) {
  EXPECT_EQ(SetupWith(dir.File("absent.lst")), 0);
  EXPECT_NE(bot.setupError().find("absent.lst"), std::string::npos);
  EXPECT_EQ(SetupWith(dir.path()), 0);
  EXPECT_NE(bot.setupError().find(dir.path()), std::string::npos);
}

}  // namespace

}  // namespace vex
