#include "core/config_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bot/chat_bot.h"
#include "core/settings.h"
#include "moderation/command_table.h"
#include "support/bot_fixture.h"
#include "support/fake_platform.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::ReadFile;
using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;
using Lines = std::vector<std::string>;

// The six settings, in the order of the configuration keys.
struct SixKeys {
  std::string userName;
  std::string password;
  std::string server;
  std::string homeChannel;
  std::string userListPath;
  std::string accessPassword;
  bool operator==(const SixKeys&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SixKeys& s) {
  return out << "{user [" << s.userName << "] password [" << s.password
             << "] server [" << s.server << "] home [" << s.homeChannel
             << "] userlist [" << s.userListPath << "] access ["
             << s.accessPassword << "]}";
}

struct Loaded {
  SixKeys settings;
  Lines log;
};

// Reads `contents` as the configuration file of a fresh bot.
Loaded Load(const std::string& contents) {
  TempDir dir;
  FakePlatform platform;
  CommandTable commands;
  ChatBot bot(platform, commands);
  bot.OpenLog(dir.File("Vex.log").c_str());
  WriteFile(dir.File("Vex.cfg"), contents);
  Lines told;
  Settings read;
  std::string failure;
  EXPECT_EQ(
      ReadSettings(
          dir.File("Vex.cfg").c_str(), &read,
          [&](const std::string& note) { told.push_back(note); }, &failure),
      1)
      << failure;
  // The bot logs what the reader tells, and takes what it read.
  EXPECT_EQ(bot.LoadConfig(dir.File("Vex.cfg").c_str()), 1);
  EXPECT_EQ(bot.settings().userName, read.userName);
  EXPECT_EQ(bot.home().homeChannel(), read.homeChannel);
  Loaded loaded;
  loaded.settings = {read.userName,    read.password,     read.server,
                     read.homeChannel, read.userListPath, read.accessPassword};
  // The scratch directory's name varies; the tables name the file only.
  auto named = [&](std::string message) {
    const std::string path = dir.File("Vex.cfg");
    if (const size_t found = message.find(path); found != std::string::npos) {
      message.replace(found, path.size(), "Vex.cfg");
    }
    return message;
  };
  const std::string log = ReadFile(dir.File("Vex.log"));
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    loaded.log.push_back(named(log.substr(at + 25, end - at - 25)));
  }
  // What the log says is what the check reports.
  Lines notes;
  for (const std::string& note : told) notes.push_back(named(note));
  EXPECT_EQ(notes, loaded.log);
  return loaded;
}

std::string Unrecognized(const std::string& key, int line) {
  return "Unrecognized token \"" + key + "\" in config file line " +
         std::to_string(line) + ".";
}

SixKeys User(const std::string& name) {
  SixKeys s;
  s.userName = name;
  return s;
}

TEST(ConfigurationTest, ReadsKeyValueLines) {
  const std::string long200(200, 'v');
  const std::string long127(127, 'v');
  struct Case {
    std::string file;
    SixKeys expected;
    Lines log;
  };
  const Case kCases[] = {
      // Keys ignore case; values keep it.
      {"USERNAME = Bob\n", User("Bob"), {}},
      {"UserName=Bob\r\nPassWord = Se Cret\r\nSERVER = Chat.Example\r\n"
       "Home = Main\r\nUserList = users.lst\r\nAccessPassword = Open\r\n",
       {"Bob", "Se", "Chat.Example", "Main", "users.lst", "Open"},
       {"Changed Vex.cfg line 2: password takes one word; the rest is "
        "ignored."}},
      // 'home' keeps inner and trailing blanks; the others take the first
      // word.
      {"home =  Main Hall  \n", {"", "", "", "Main Hall  ", "", ""}, {}},
      {"home =\tMain Hall\t\r\n", {"", "", "", "Main Hall\t", "", ""}, {}},
      {"server = chat host\n",
       {"", "", "chat", "", "", ""},
       {"Changed Vex.cfg line 1: server takes one word; the rest is "
        "ignored."}},
      // Only the first word counts, and the rest is noted.
      {"accesspassword = open sesame\n",
       {"", "", "", "", "", "open"},
       {"Changed Vex.cfg line 1: accesspassword takes one word; the rest is "
        "ignored."}},
      // A missing value is skipped and noted, whatever the key; only a key
      // the bot knows is quoted when the '=' is missing.
      {"username = bob\nusername=\n",
       User("bob"),
       {"Skipped Vex.cfg line 2: \"username\" has no value."}},
      {"username = bob\nusername\n",
       User("bob"),
       {"Skipped Vex.cfg line 2: no '=' after \"username\"."}},
      {"username = bob\nUserName Robo\r\n",
       User("bob"),
       {"Skipped Vex.cfg line 2: no '=' after \"username\"."}},
      {"colour\ncolour =\nhunter2\n",
       {},
       {"Skipped Vex.cfg line 1: no '=' between a key and a value.",
        "Skipped Vex.cfg line 2: \"colour\" has no value.",
        "Skipped Vex.cfg line 3: no '=' between a key and a value."}},
      {"username = bob\n=\n==x\n\n\r\n \t\n",
       User("bob"),
       {"Skipped Vex.cfg line 2: no key and no value.",
        "Skipped Vex.cfg line 3: no '=' between a key and a value."}},
      // Blanks only are a value: the empty string.
      {"username = bob\nusername =   \n",
       User(""),
       {"Changed Vex.cfg line 1: username is set again on line 2, which "
        "counts."}},
      {"username = bob\nhome = \t \n", User("bob"), {}},
      // An editor's byte-order mark before the first key is skipped.
      {"\xEF\xBB\xBFusername = Robo\n", User("Robo"), {}},
      {"\xEF\xBB\xBF; comment\nusername = Robo\n", User("Robo"), {}},
      {"username = Robo\n\xEF\xBB\xBFserver = x\n",
       User("Robo"),
       {Unrecognized("\xEF\xBB\xBFserver", 2)}},
      // The key is the first word before the '='.
      {"username extra = bob\n", User("bob"), {}},
      {"user name = bob\n", {}, {Unrecognized("user", 1)}},
      {"  \tusername = bob\n", User("bob"), {}},
      {"   = bob\n", {}, {Unrecognized("", 1)}},
      // Further '=' belong to the value.
      {"username=a=b\n", User("a=b"), {}},
      {"username==b\n", User("=b"), {}},
      // Comments are lines whose very first character is ';' or '/'.
      {"; a\n; b\n/ c\n;d = e\ncolour = red\n",
       {},
       {Unrecognized("colour", 5)}},
      {"/username = bob\n;username = ann\n", {}, {}},
      {" ; note = x\n", {}, {Unrecognized(";", 1)}},
      // Every line counts, blank ones too.
      {"\n\n\r\nserver = a\n\nshade = b\n",
       {"", "", "a", "", "", ""},
       {Unrecognized("shade", 6)}},
      // Reading a line stops at a NUL byte; the line is no longer for it.
      {std::string("username = Ro\0bo\n", 17) + "server = x\n",
       {"Ro", "", "x", "", "", ""},
       {}},
      // A later line wins, and the earlier one is noted.
      {"server = first\n; x\nserver = second\n",
       {"", "", "second", "", "", ""},
       {"Changed Vex.cfg line 1: server is set again on line 3, which "
        "counts."}},
      // The last line needs no line end; CR alone does not end a line.
      {"server = last", {"", "", "last", "", "", ""}, {}},
      {"server = a\rusername = b\n", {"", "", "a", "", "", ""}, {}},
      // Values and keys are cut to 127 characters.
      {"home = " + long200 + "\n",
       {"", "", "", long127, "", ""},
       {"Changed Vex.cfg line 1: home cut to 127 characters."}},
      {"username = " + long200 + " x\n",
       User(long127),
       {"Changed Vex.cfg line 1: username cut to 127 characters.",
        "Changed Vex.cfg line 1: username takes one word; the rest is "
        "ignored."}},
      {long200 + " = x\n", {}, {Unrecognized(long127, 1)}},
  };
  for (const Case& c : kCases) {
    const Loaded loaded = Load(c.file);
    EXPECT_EQ(loaded.settings, c.expected) << "[" << c.file << "]";
    EXPECT_EQ(loaded.log, c.log) << "[" << c.file << "]";
  }
}

TEST(ConfigurationTest, LongLinesAreReadInPiecesCountedAsLines) {
  // 255 characters make one piece; the rest of the line is a line of its
  // own.
  const std::string comment = ";" + std::string(254, 'x');
  const Loaded loaded =
      Load(comment + "colour = red\n" + "shade = blue\n" +
           "server = " + std::string(246, 's') + "username = piece\n");
  EXPECT_EQ(
      loaded.log,
      (Lines{"Changed Vex.cfg line 1: longer than 255 characters; the rest is "
             "read as line 2.",
             Unrecognized("colour", 2), Unrecognized("shade", 3),
             "Changed Vex.cfg line 4: longer than 255 characters; the rest is "
             "read as line 5.",
             "Changed Vex.cfg line 4: server cut to 127 characters."}));
  // The server line was cut after 255 characters, the rest set the user.
  EXPECT_EQ(loaded.settings.server, std::string(127, 's'));
  EXPECT_EQ(loaded.settings.userName, "piece");
}

TEST(ConfigurationTest, AMissingFileIsNotRead) {
  TempDir dir;
  FakePlatform platform;
  CommandTable commands;
  ChatBot bot(platform, commands);
  bot.OpenLog(dir.File("Vex.log").c_str());
  Settings kept;
  kept.userName = "kept";
  bot.ApplySettings(kept);
  EXPECT_EQ(bot.LoadConfig(dir.File("Vex.cfg").c_str()), 0);
  EXPECT_EQ(bot.settings().userName, "kept");
  EXPECT_EQ(ReadFile(dir.File("Vex.log")), "");
  EXPECT_EQ(bot.Setup(dir.File("Vex.cfg").c_str()), 0);
  EXPECT_EQ(ReadFile(dir.File("Vex.log")), "");
}

TEST(ConfigurationTest, AFileThatCannotBeReadIsNotRead) {
  // A directory opens, but every read of it fails.
  TempDir dir;
  FakePlatform platform;
  CommandTable commands;
  ChatBot bot(platform, commands);
  bot.OpenLog(dir.File("Vex.log").c_str());
  std::filesystem::create_directory(dir.File("Vex.cfg"));
  EXPECT_EQ(bot.LoadConfig(dir.File("Vex.cfg").c_str()), 0);
  EXPECT_NE(bot.setupError().find("Is a directory"), std::string::npos)
      << bot.setupError();
  EXPECT_EQ(ReadFile(dir.File("Vex.log")), "");
}

TEST(ConfigurationTest, RefusalsAreToldOrSilentAndNothingElse) {
  struct Case {
    std::string file;
    bool tell;
    Lines notes;
  };
  const Case kCases[] = {
      {"", false, {}},
      {"refusals = tell\n", true, {}},
      {"Refusals = TELL\n", true, {}},
      {"refusals = silent\n", false, {}},
      {"refusals = tell\nrefusals = silent\n",
       false,
       {"Changed Vex.cfg line 1: refusals is set again on line 2, which "
        "counts."}},
      // A value it cannot read leaves the one before.
      {"refusals = tell\nrefusals = loud\n",
       true,
       {"Skipped Vex.cfg line 2: refusals must be tell or silent."}},
      {"refusals = yes\n",
       false,
       {"Skipped Vex.cfg line 1: refusals must be tell or silent."}},
      {"refusals = telling\n",
       false,
       {"Skipped Vex.cfg line 1: refusals must be tell or silent."}},
      {"refusals = tell me\n",
       true,
       {"Changed Vex.cfg line 1: refusals takes one word; the rest is "
        "ignored."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    WriteFile(dir.File("Vex.cfg"), c.file);
    Settings read;
    Lines notes;
    std::string failure;
    ASSERT_EQ(
        ReadSettings(
            dir.File("Vex.cfg").c_str(), &read,
            [&](const std::string& note) { notes.push_back(note); }, &failure),
        1);
    EXPECT_EQ(read.tellRefusals, c.tell);
    for (std::string& note : notes) {
      note.replace(note.find(dir.File("Vex.cfg")), dir.File("Vex.cfg").size(),
                   "Vex.cfg");
    }
    EXPECT_EQ(notes, c.notes);
  }
}

TEST(ConfigurationTest, ConfigWordTakesTheFirstWord) {
  struct Case {
    const char* value;
    const char* expected;
  };
  const Case kCases[] = {
      {"bob", "bob"},     {"  bob  ", "bob"}, {"bob ann", "bob"},
      {"\tbob\r", "bob"}, {"   ", ""},        {"", ""},
      {"\v\fa\fb", "a"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ConfigWord(c.value), c.expected) << "[" << c.value << "]";
  }
  EXPECT_EQ(ConfigWord(std::string(300, 'w')), std::string(127, 'w'));
}

}  // namespace
}  // namespace vex
