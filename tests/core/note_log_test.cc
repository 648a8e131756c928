// Notes about the lines of Vex.cfg and of the user list: a hundred in the
// log at start-up and at a reload, then one line with the count of the
// rest; whoever asks (vex --check) hears every one.

#include "core/note_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config_reader.h"
#include "core/settings.h"
#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;
using ::vex::testing::WriteFile;
using Lines = std::vector<std::string>;

// The tests write files full of bad lines, let the bot read them, and count the notes in its log
// by how they start. The limit holds per file and per reading, and the line with the count comes
// right after the last note that was logged, so the tests can look for it at a fixed index.
size_t CountStartingWith(const Lines& lines, const std::string& prefix) {
  size_t count = 0;
  for (const std::string& line : lines) count += line.starts_with(prefix);
  return count;
}

class NoteLogTest : public BotTest {
 protected:
  // A user list of `count` lines whose level is no number.
  void WriteBadLevels(int count) {
    // The one good line shows that the bad ones are skipped without giving up the list: it is the
    // "1 entry" of the reload and the level checked after start-up.
    std::string contents = "Owner 100\n";
    for (int i = 0; i < count; ++i)
      contents += "u" + std::to_string(i) + " x\n";
    WriteFile(bot.settings().userListPath, contents);
  }
};

TEST_F(NoteLogTest, AConfigurationOfUnknownKeysLogsAHundredOfThemAndACount) {
  const std::string config = dir.File("Vex.cfg");
  std::string contents;
  // Four bytes a line make 800,000 bytes, which stays below the 1 MiB at which a configuration
  // file is refused unread.
  for (int i = 0; i < 200'000; ++i) contents += "a=b\n";
  WriteFile(config, contents);
  ASSERT_EQ(bot.LoadConfig(config.c_str()), 1) << bot.setupError();
  // Whoever reads the file for himself hears every note.
  Lines told;
  Settings read;
  std::string failure;
  // Read directly, with a callback of its own, the same file gives all 200,000 notes: the limit
  // belongs to the bot's logging and not to the reader.
  ASSERT_EQ(
      ReadSettings(
          config.c_str(), &read,
          [&](const std::string& note) { told.push_back(note); }, &failure),
      1);

  const Lines log = LogMessages();
  ASSERT_EQ(log.size(), 101u);
  EXPECT_EQ(CountStartingWith(log, "Unrecognized token \"a\""), 100u);
  EXPECT_EQ(log[99], "Unrecognized token \"a\" in config file line 100.");
  EXPECT_EQ(log[100], "199900 more notes about " + config +
                          " were not logged; vex --check lists them all.");
  ASSERT_EQ(told.size(), 200'000u);
  EXPECT_EQ(told.back(),
            "Unrecognized token \"a\" in config file line 200000.");
}

TEST_F(NoteLogTest, TheCountFollowsTheHundredthNoteOnlyWhenOneWasLeftOut) {
  struct Case {
    int badLines;
    const char* countLine;  // null: none
  };
  const Case kCases[] = {
      {100, nullptr},
      {101, "1 more note about %s was not logged; vex --check lists them all."},
      {150,
       "50 more notes about %s were not logged; vex --check lists them all."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.badLines);
    WriteBadLevels(c.badLines);
    // The log is emptied so that each case sees only the lines of its own reload.
    WriteFile(logPath, "");
    ASSERT_EQ(bot.ReloadUserList(), 1);
    const Lines log = LogMessages();
    EXPECT_EQ(CountStartingWith(log, "Skipped "), 100u);
    const size_t counted = c.countLine == nullptr ? 0 : 1;
    // A hundred notes, the count if there is one, and the closing line about the reload: 101 lines
    // for 100 bad levels, 102 for 101 or 150.
    ASSERT_EQ(log.size(), 100 + counted + 1);
    if (c.countLine != nullptr) {
      std::string expected = c.countLine;
      expected.replace(expected.find("%s"), 2, bot.settings().userListPath);
      EXPECT_EQ(log[100], expected);
    }
    EXPECT_EQ(log.back(), "Reloaded the user list from " +
                              bot.settings().userListPath + ": 1 entry.");
  }
}

TEST_F(NoteLogTest, StartUpLogsAHundredNotesAboutEachFile) {
  const std::string config = dir.File("Vex.cfg");
  std::string contents =
      "username = Robo\npassword = secretpw\nserver = 10.0.0.1\nuserlist = " +
      bot.settings().userListPath + "\n";
  for (int i = 0; i < 120; ++i) contents += "colour = red\n";
  WriteFile(config, contents);
  // This writes to the path that the configuration above names as its user list, so Setup reads
  // these lines.
  WriteBadLevels(130);
  ASSERT_EQ(bot.Setup(config.c_str()), 1) << bot.setupError();

  const Lines log = LogMessages();
  EXPECT_EQ(CountStartingWith(log, "Unrecognized token"), 100u);
  EXPECT_EQ(CountStartingWith(log, "Skipped " + bot.settings().userListPath),
            100u);
  // Each file has a hundred notes of its own and one count, 2 * 101 lines in all. The
  // configuration comes first, which puts its count (120 - 100 = 20) at index 100 and that of the
  // user list (130 - 100 = 30) at 201.
  EXPECT_EQ(log.size(), 202u);
  EXPECT_EQ(log[100], "20 more notes about " + config +
                          " were not logged; vex --check lists them all.");
  EXPECT_EQ(log[201], "30 more notes about " + bot.settings().userListPath +
                          " were not logged; vex --check lists them all.");
  EXPECT_EQ(bot.accessList().LevelOf("Owner"), 100);
}

}  // namespace
}  // namespace vex
