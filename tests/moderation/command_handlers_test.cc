// What each whispered command sends, byte for byte, and what it does to the
// access list and the user list file.

#include "moderation/command_handlers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "core/version.h"
#include "support/bot_fixture.h"
#include "users/user_list_file.h"

namespace vex {

namespace {

using ::vex::testing::BotTest;
using ::vex::testing::ReadFile;
using ::vex::testing::WriteFile;

// The user list file as the bot writes it: the header, then the entries
// oldest first.
std::string SavedFile(const std::string& path,
                      const std::vector<std::pair<std::string, int>>& oldest) {
  // The header contains the path itself, so the expected text has to be built with the path the
  // bot saved to.
  std::string file = ";\r\n; " + path + " ~ User Access list.\r\n;\r\n";
  for (const auto& [pattern, level] : oldest) {
    file += Format("%s %d\r\n", pattern.c_str(), level);
  }
  return file;
}

class CommandHandlerTest : public BotTest {
 protected:
  // Puts the bot in channel "Main" with Ann (level `annLevel`, validated),
  // Bob and Carl; the access list holds only Ann.
  void SetUpChannel(int32_t botFlags, int32_t annLevel = 100) {
    Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
    ConnectBot();
    EnterChannel({"Ann", "Bob", "Carl"}, botFlags);
    bot.AddAccess("Ann", 0, annLevel);
    bot.mutableSeenList().SetValidated("Ann");
  }

  // Whispers `text` as Ann and returns what the bot produced for it, within
  // the server's answer time and just after it, as the receive loop would.
  std::string Command(const std::string& text,
                      const std::string& speaker = "Ann") {
    platform.Advance(30);
    DrainQueue();
    const size_t before = Output().size();
    Event(Format("1004 WHISPER %s 0010 \"%s\"", speaker.c_str(), text.c_str()));
    for (int second = 0; second < 5; ++second) {
      platform.Advance(1);
      bot.FlushQueue();
      bot.OnIdle();
    }
    return Output().substr(before);
  }

  std::string ListPath() const { return bot.settings().userListPath; }
  bool ListSaved() const {
    struct stat info {};
    return ::stat(bot.settings().userListPath.c_str(), &info) == 0;
  }

  // The access list, newest first, as (pattern, level).
  std::vector<std::pair<std::string, int>> Access() const {
    std::vector<std::pair<std::string, int>> entries;
    for (const UserEntry& entry : bot.accessList().Entries()) {
      entries.emplace_back(entry.name, entry.level);
    }
    return entries;
  }
};

// One whisper from Ann, the bot's own flags at that moment, and the exact bytes expected in
// return.
struct OutputCase {
  const char* whisper;
  int32_t botFlags;
  const char* output;
};

// GoogleTest finds this function through the namespace of OutputCase and uses it to name the case
// in messages; without it the struct would be shown as raw bytes.
void PrintTo(const OutputCase& c, std::ostream* out) {
  *out << "'" << c.whisper << "' with bot flags " << c.botFlags;
}

// Each parameter runs with a newly built fixture, so unlike the table loops in the tests below, no
// case has to undo the one before.
class CommandOutputTest : public CommandHandlerTest,
                          public ::testing::WithParamInterface<OutputCase> {};

TEST_P(CommandOutputTest, SendsExactlyTheseBytes) {
  const OutputCase& c = GetParam();
  // Ann keeps the default level of 100, enough for every command in the table, so the flags and
  // the arguments decide the outcome.
  SetUpChannel(c.botFlags);
  EXPECT_EQ(Command(c.whisper), c.output);
}

// One of the two bits in mask 6 is enough: 0x02 & 6 is 2.
constexpr int32_t kOps = 0x02;
// Outside the mask: 0x10 & 6 is 0.
constexpr int32_t kNoOps = 0x10;

const OutputCase kOutputCases[] = {
    {"validate Secret", kNoOps, "/w Ann Authentication Accepted.\r\n"},
    {"validate Secret and more", kNoOps, "/w Ann Authentication Accepted.\r\n"},
    {"validate secret", kNoOps, ""},
    {"validate", kNoOps, ""},
    {"say hello there", kNoOps, "hello there\r\n"},
    {"say   two  blanks ", kNoOps, "two  blanks \r\n"},
    {"say", kNoOps, "\r\n"},
    {"say    ", kNoOps, "\r\n"},
    {"say /me waves", kNoOps, "/me waves\r\n"},
    {"say line\rbreak\r", kNoOps, "linebreak\r\n"},
    {"say one\r\n/ban Bob", kNoOps, "one/ban Bob\r\n"},
    // The operator test: mask 6 of the bot's own flags.
    {"kick Bob", kOps, "/kick Bob\r\n"},
    {"kick Bob", 0x04, "/kick Bob\r\n"},
    {"kick Bob", 0x06, "/kick Bob\r\n"},
    {"kick Bob", 0x12, "/kick Bob\r\n"},
    // What follows the name is the reason the channel is told.
    {"kick Bob and Carl", kOps, "/kick Bob and Carl\r\n"},
    {"kick Zed", kOps, "/kick Zed\r\n"},  // not in the roster: kicked anyway
    {"ban Bob", kOps, "/ban Bob\r\n"},
    {"unban Bob", kOps, "/unban Bob\r\n"},
    {"kick", kOps, ""},
    {"ban   ", kOps, ""},
    {"unban \t", kOps, ""},
    {"kick Bob", kNoOps, "/w Ann I dont have op .\r\n"},
    {"kick Bob", 0x01, "/w Ann I dont have op .\r\n"},
    {"kick Bob", 0x08, "/w Ann I dont have op .\r\n"},
    {"kick", kNoOps, "/w Ann I dont have op .\r\n"},
    {"ban Bob", kNoOps, "/w Ann I dont have op .\r\n"},
    {"unban", kNoOps, "/w Ann I dont have op .\r\n"},
    {"designate Bob", kNoOps, "/w Ann I dont have op .\r\n"},
    {"designate", kNoOps, "/w Ann I dont have op .\r\n"},
    {"designate Bob", kOps,
     "/designate Bob\r\n/w Ann Bob Is now my designated heir.\r\n"},
    {"designate bOB", kOps,
     "/designate bOB\r\n/w Ann bOB Is now my designated heir.\r\n"},
    {"designate Zed", kOps, "/w Ann I don't see Zed in the channel.\r\n"},
    {"designate", kOps, ""},
    {"shutup", kNoOps, "/w Ann HeY?.. Why cant i talk to people?\n"},
    {"shutup now please", kNoOps, "/w Ann HeY?.. Why cant i talk to people?\n"},
    {"chatter", kNoOps, "/w Ann Permission to speak freely, Sir?.\n"},
    {"where", kNoOps, "/w Ann I am in channel Main\r\n"},
    {"where are you", kNoOps, "/w Ann I am in channel Main\r\n"},
    {"join Other", kNoOps, "/join Other\r\n"},
    {"join Two Words ", kNoOps, "/join Two Words \r\n"},
    {"join", kNoOps, ""},
    {"join    ", kNoOps, ""},
    {"join Lobby\r/quit", kNoOps, "/join Lobby/quit\r\n"},
    {"ignore Bob", kNoOps, "/ignore Bob\r\n/w Ann Bob ignored.\r\n"},
    {"squelch Bob", kNoOps, "/ignore Bob\r\n/w Ann Bob ignored.\r\n"},
    {"SQUELCH Bob x", kNoOps, "/ignore Bob\r\n/w Ann Bob ignored.\r\n"},
    {"ignore", kNoOps, ""},
    {"squelch  ", kNoOps, ""},
    {"unsquelch Bob", kNoOps, "/unsquelch Bob\r\n/w Ann Bob unignored.\r\n"},
    {"unsquelch", kNoOps, ""},
    {"useradd Dan 80", kNoOps, "/w Ann Added Dan, Level 80\r\n"},
    {"useradd Dan -5", kNoOps, "/w Ann Added Dan, Level -5\r\n"},
    {"useradd Dan +7", kNoOps, "/w Ann Added Dan, Level 7\r\n"},
    {"useradd Dan 007 extra", kNoOps, "/w Ann Added Dan, Level 7\r\n"},
    // A level that is missing or no whole number adds nothing.
    {"useradd Dan", kNoOps, "/w Ann Usage: useradd <name> <level>\r\n"},
    {"useradd Dan 12abc", kNoOps, "/w Ann Usage: useradd <name> <level>\r\n"},
    {"useradd Dan abc", kNoOps, "/w Ann Usage: useradd <name> <level>\r\n"},
    {"useradd Dan -", kNoOps, "/w Ann Usage: useradd <name> <level>\r\n"},
    {"useradd Dan 99999999999", kNoOps,
     "/w Ann Usage: useradd <name> <level>\r\n"},
    {"useradd", kNoOps, "/w Ann Usage: useradd <name> <level>\r\n"},
    // The speaker's own name is at his level: refused, as userdel is.
    {"useradd ann 20", kNoOps, "/w Ann Insufficient privilege.\r\n"},
    {"userlist", kNoOps,
     "/w Ann access List:\r\n/w Ann Ann 100\r\n/w Ann End of Access List.\r\n"},
    {"shitlist", kNoOps,
     "/w Ann access List:\r\n/w Ann End of Access List.\r\n"},
    {"userdel Ann", kNoOps, "/w Ann Insufficient privilege.\r\n"},
    {"userdel ANN", kNoOps, "/w Ann Insufficient privilege.\r\n"},
    {"shitdel Zed", kNoOps, "/w Ann cannot delete Zed\r\n"},
    {"userdel", kNoOps, "/w Ann cannot delete \r\n"},
    {"shitadd Zed", kNoOps, "/w Ann Zed Shitlisted.\r\n"},
    {"shitadd ANN", kNoOps, "/w Ann Insufficient privilege.\r\n"},
    {"shitadd", kNoOps, "/w Ann Usage: shitadd <name>\r\n"},
    {"help", kNoOps,
     "/w Ann Your commands at level 100: validate say kick ban unban shutup "
     "chatter where join ignore squelch unsquelch designate useradd userlist "
     "userdel shitadd shitlist shitdel help status seen bans responses - "
     "\"help <command>\" tells more.\r\n"},
    {"HELP Kick", kNoOps,
     "/w Ann kick <name> [reason] (level 75): kicks a user below your level "
     "out of the channel, telling the channel why; needs operator "
     "rights.\r\n"},
    {"help useradd 5", kNoOps,
     "/w Ann useradd <name> <level> (level 100): adds a name pattern at a "
     "level below yours; to change a listed name's level, userdel it "
     "first.\r\n"},
    {"help help", kNoOps,
     "/w Ann help [command] (level 0): lists your commands, or tells what one "
     "of them does.\r\n"},
    {"help fly", kNoOps,
     "/w Ann There is no command fly; whisper help for yours.\r\n"},
    {"help responses", kNoOps,
     "/w Ann responses <text> (level 100): tells which line of the owner's "
     "answers file would answer the text.\r\n"},
    {"responses what is vex", kNoOps, "/w Ann No answers file is set.\r\n"},
};

// Turns each row into a test of its own; the TEST_P body has no cases to run without it.
INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandOutputTest,
                         ::testing::ValuesIn(kOutputCases));

TEST_F(CommandHandlerTest, ResponsesTellsWhichLineWouldAnswer) {
  SetUpChannel(kNoOps);
  const std::string path = dir.File("responses.txt");
  const std::string longReply(255, 'r');
  WriteFile(path,
            "; answers\n"
            "what is vex* = %n: a channel bot\n"
            "*vex* = Vex is a bot.\n"
            "long* = " +
                longReply + "\n");
  Configure([&](Settings& settings) { settings.responsesPath = path; });
  ASSERT_EQ(bot.LoadOwnerResponses(false), 1);
  struct Case {
    const char* whisper;
    std::string output;
  };
  const Case kCases[] = {
      // The text as talk would be: its letter case and the punctuation
      // around it play no part; the first matching line answers.
      {"responses What is Vex?",
       "/w Ann Line 2 would answer: what is vex* = %n: a channel bot\r\n"},
      {"responses I like vex",
       "/w Ann Line 3 would answer: *vex* = Vex is a "
       "bot.\r\n"},
      {"responses good morning",
       "/w Ann No line of the answers file would answer that.\r\n"},
      {"responses  ", "/w Ann Usage: responses <text>\r\n"},
      // One line, cut where the server would cut it.
      {"responses long",
       ("/w Ann Line 4 would answer: long* = " + longReply).substr(0, 253) +
           "\r\n"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Command(c.whisper), c.output) << c.whisper;
  }
  // Below level 100 the whisper is talk, which the owner's answers answer
  // as they would any line.
  bot.mutableAccessList().Clear();
  bot.AddAccess("Ann", 0, 75);
  EXPECT_EQ(Command("responses what is vex"), "/w Ann Vex is a bot.\r\n");
}

TEST_F(CommandHandlerTest, ValidateRefusalIsLoggedWithoutThePassword) {
  SetUpChannel(kNoOps);
  for (const char* tried : {"secret", "SECRET", "Secre", "Secret2"}) {
    EXPECT_EQ(Command(Format("validate %s", tried), "Bob"), "");
    EXPECT_EQ(bot.seenList().IsValidated("Bob"), 0);
  }
  const std::vector<std::string> log = LogMessages();
  EXPECT_EQ(
      std::count(log.begin(), log.end(), "Validation request by Bob rejected"),
      4);
  const std::string text = LogText();
  for (const char* tried : {"secret", "SECRET", "Secre", "Secret2"}) {
    EXPECT_EQ(text.find(tried), std::string::npos) << tried;
  }
}

TEST_F(CommandHandlerTest, EmptyAccessPasswordAcceptsNobody) {
  SetUpChannel(kNoOps);
  Configure([](Settings& settings) { settings.accessPassword.clear(); });
  EXPECT_EQ(Command("validate", "Bob"), "");
  EXPECT_EQ(bot.seenList().IsValidated("Bob"), 0);
}

TEST_F(CommandHandlerTest, ShutupAndChatterSwitchTheConversation) {
  SetUpChannel(kNoOps);
  EXPECT_EQ(bot.chatterFlag(), 1);
  Command("shutup");
  EXPECT_EQ(bot.chatterFlag(), 0);
  EXPECT_EQ(Command("how are you doing", "Bob"), "");
  Command("shutup");
  EXPECT_EQ(bot.chatterFlag(), 0);
  Command("chatter");
  EXPECT_EQ(bot.chatterFlag(), 1);
  EXPECT_NE(Command("how are you doing", "Bob"), "");
  Command("chatter");
  EXPECT_EQ(bot.chatterFlag(), 1);
}

TEST_F(CommandHandlerTest, WhereBeforeAnyChannelNamesNone) {
  bot.AddAccess("Ann", 0, 75);
  ConnectBot();
  Event("1004 WHISPER Ann 0010 \"validate x\"");  // puts Ann on the seen list
  bot.mutableSeenList().SetValidated("Ann");
  EXPECT_EQ(Command("where"), "/w Ann I am in channel \r\n");
}

TEST_F(CommandHandlerTest,
       JoinChangesTheHomeChannelOnceTheServerPutsTheBotThere) {
  SetUpChannel(kNoOps);
  bot.SetHomeChannel("Home");
  EXPECT_EQ(Command("join    "), "");
  EXPECT_EQ(bot.home().homeChannel(), "Home");
  EXPECT_EQ(Command("join Two Words"), "/join Two Words\r\n");
  EXPECT_EQ(bot.home().homeChannel(), "Home");
  EXPECT_EQ(bot.channel().name(), "Main");
  Event("1007 CHANNEL \"two words\"");
  EXPECT_EQ(bot.home().homeChannel(), "Two Words");
  EXPECT_EQ(Command("join A\r\nB"), "/join AB\r\n");
  Event("1007 CHANNEL \"AB\"");
  EXPECT_EQ(bot.home().homeChannel(), "AB");
  // The channel the bot is in: the server says nothing, the home changes.
  EXPECT_EQ(Command("join ab"), "/join ab\r\n");
  EXPECT_EQ(bot.home().homeChannel(), "ab");
}

TEST_F(CommandHandlerTest, UnsquelchLeavesTheSquelchedMark) {
  SetUpChannel(kNoOps);
  bot.mutableSeenList().SetSquelched("Bob");
  EXPECT_EQ(Command("unsquelch Bob"),
            "/unsquelch Bob\r\n/w Ann Bob unignored.\r\n");
  EXPECT_EQ(bot.seenList().IsSquelched("Bob"), 1);
  EXPECT_EQ(Command("hello there", "Bob"), "");
}

TEST_F(CommandHandlerTest, UseraddAddsAtTheFrontAndSaves) {
  bot.AddAccess("*", 0, 20);
  SetUpChannel(kNoOps);
  EXPECT_EQ(Command("useradd Dan 80"), "/w Ann Added Dan, Level 80\r\n");
  EXPECT_EQ(bot.accessList().LevelOf("Dan"), 80);
  EXPECT_EQ(bot.accessList().LevelOf("Eve"), 20);
  EXPECT_EQ(ReadFile(ListPath()),
            SavedFile(ListPath(), {{"*", 20}, {"Ann", 100}, {"Dan", 80}}));
}

TEST_F(CommandHandlerTest, AHandEditBeforeAChangeIsReadAgainAndKept) {
  SetUpChannel(kNoOps);
  EXPECT_EQ(Command("useradd Dan 80"), "/w Ann Added Dan, Level 80\r\n");
  struct Case {
    const char* command;
    const char* answer;
    std::vector<std::pair<std::string, int>> access;  // newest first
  };
  const Case kCases[] = {
      // The owner adds Bob by hand: the next useradd keeps him.
      {"useradd Eve 60",
       "/w Ann Added Eve, Level 60\r\n",
       {{"Eve", 60}, {"Bob", 75}, {"Dan", 80}, {"Ann", 100}}},
      // A hand edit shitlists Eve: the rules judge what the file holds.
      {"shitadd Carl",
       "/w Ann Carl Shitlisted.\r\n",
       {{"Carl", 0}, {"Eve", 0}, {"Bob", 75}, {"Dan", 80}, {"Ann", 100}}},
      {"userdel Dan",
       "/w Ann Deleted Dan\r\n",
       {{"Zed", 10}, {"Carl", 0}, {"Eve", 0}, {"Bob", 75}, {"Ann", 100}}},
  };
  const std::string kEdits[] = {
      "Ann 100\nDan 80\n; by hand\nBob 75\n",
      "Ann 100\nDan 80\nBob 75\nEve 0\n",
      "Ann 100\nBob 75\nEve 0\nCarl 0\nDan 80\nZed 10\n",
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.command);
    WriteFile(ListPath(), kEdits[i]);
    EXPECT_EQ(Command(c.command), c.answer);
    EXPECT_EQ(Access(), c.access);
    // The file holds what the list holds, and the edit is the backup.
    UserList saved(platform);
    ASSERT_EQ(LoadUserList(saved, ListPath(), nullptr, nullptr), 1);
    EXPECT_EQ(saved.Count(), static_cast<int>(c.access.size()));
    EXPECT_EQ(ReadFile(ListPath() + ".bak"), kEdits[i]);
    EXPECT_NE(LogText().find(ListPath() + " changed on disk since it was "
                                          "last read or written; read it "
                                          "again before the change"),
              std::string::npos);
  }
  // Validations live on: Ann is still obeyed without validating again.
  EXPECT_EQ(Command("useradd Fay 20"), "/w Ann Added Fay, Level 20\r\n");
  // A list the bot wrote itself is not read again.
  const std::string log = LogText();
  size_t reads = 0;
  for (size_t at = log.find("changed on disk"); at != std::string::npos;
       at = log.find("changed on disk", at + 1)) {
    ++reads;
  }
  EXPECT_EQ(reads, 3u);
}

TEST_F(CommandHandlerTest, SeenTellsWhenAndWhatOfEachUser) {
  SetUpChannel(kNoOps);
  Event("1002 JOIN Dave 0010 [CHAT]");
  Event("1005 TALK Dave 0010 \"hello all\"");
  platform.Advance(60);
  Event("1003 LEAVE Dave 0010");
  Event("1004 WHISPER Eve 0010 \"hi there\"");
  platform.Advance(2 * 3600 + 5 * 60);
  struct Case {
    const char* command;
    const char* answer;
  };
  // Command() lets 30 seconds pass before each whisper and 5 after.
  const Case kCases[] = {
      {"seen Bob", "/w Ann Bob is here now.\r\n"},
      {"seen bob", "/w Ann Bob is here now.\r\n"},
      {"seen DAVE",
       "/w Ann Dave was here 2 hours 6 minutes ago, leaving "
       "Main.\r\n"},
      {"seen Eve", "/w Ann Eve whispered to me 2 hours 7 minutes ago.\r\n"},
      {"seen Zed", "/w Ann I have not seen Zed.\r\n"},
      {"seen", "/w Ann Usage: seen <name>\r\n"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Command(c.command), c.answer) << c.command;
  }
  // Open to those who have not validated, through the gates of small talk:
  // a flood of it is answered no more than talk would be.
  EXPECT_EQ(Command("seen Bob", "Carl"), "/w Carl Bob is here now.\r\n");
  int answered = 0;
  for (int i = 0; i < 10; ++i) {
    Event("1004 WHISPER Carl 0010 \"seen Bob\"");
  }
  DrainQueue();
  const std::string flood = NewOutput();
  for (size_t at = flood.find("/w Carl Bob is here now.");
       at != std::string::npos;
       at = flood.find("/w Carl Bob is here now.", at + 1)) {
    ++answered;
  }
  EXPECT_LT(answered, 5) << flood;
}

TEST_F(CommandHandlerTest, StatusTellsVersionUptimeChannelAndUsersSeen) {
  SetUpChannel(kNoOps, 75);
  platform.Advance(2 * 86400 + 3 * 3600 + 4 * 60 + 5 - 30);
  EXPECT_EQ(Command("status"), Format("/w Ann Vex %s, up 2d 03:04:05, in "
                                      "channel Main, %d users seen.\r\n",
                                      VersionText(), bot.seenList().Count()));
  EXPECT_GE(bot.seenList().Count(), 3);
  // Kicked: the server leaves the bot in no channel.
  Event("1003 LEAVE Robo 0000");
  EXPECT_NE(Command("status").find(", in no channel, "), std::string::npos);
  // Below level 75 status is talk.
  bot.mutableAccessList().Clear();
  bot.AddAccess("Ann", 0, 74);
  EXPECT_EQ(Command("status").find("Vex "), std::string::npos);
}

TEST_F(CommandHandlerTest, HelpListsOnlyWhatTheSpeakerMayRun) {
  SetUpChannel(kNoOps, 75);
  const std::string line = Command("help");
  EXPECT_TRUE(
      line.starts_with("/w Ann Your commands at level 75: validate "
                       "say kick "))
      << line;
  EXPECT_NE(line.find(" shitdel help status seen bans - "), std::string::npos)
      << line;
  for (const char* master : {"useradd", "userlist", "userdel", "shitlist"}) {
    EXPECT_EQ(line.find(Format(" %s ", master)), std::string::npos) << master;
  }
  // Before validating, help is open to anybody, and so is validate.
  EXPECT_EQ(Command("help", "Bob"),
            "/w Bob Your commands until you validate: validate help seen - "
            "\"help <command>\" tells more.\r\n");
  // A name long enough to push the list past one line gets two lines, none
  // longer than the bot sends.
  const std::string longName(120, 'L');
  bot.AddAccess(longName, 0, 100);
  bot.mutableSeenList().Add(longName, 0x10, 50);
  bot.mutableSeenList().SetValidated(longName);
  const std::string twoLines = Command("help", longName);
  std::vector<std::string> lines;
  for (size_t at = 0, end;
       (end = twoLines.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(twoLines.substr(at, end + 2 - at));
  }
  ASSERT_EQ(lines.size(), 2u) << twoLines;
  for (const std::string& each : lines) {
    EXPECT_LE(each.size(), kMaxTextLength) << each;
    EXPECT_TRUE(each.starts_with("/w " + longName + " ")) << each;
  }
  EXPECT_NE(twoLines.find("shitlist"), std::string::npos);
}

TEST_F(CommandHandlerTest, HelpListsWhatTheTableHoldsNow) {
  SetUpChannel(kNoOps);
  EXPECT_NE(Command("help").find(" kick "), std::string::npos);
  // The same table with fewer commands: help must not answer from what it
  // found in the table before.
  const CommandSlot help = commands.Slot(commands.Lookup("help"));
  // The slot for help was copied by value beforehand, since clearing empties the table it came
  // from.
  commands.Clear();
  commands.Register("help", help.minimumLevel, help.handler);
  EXPECT_EQ(Command("help"),
            "/w Ann Your commands at level 100: help - \"help <command>\" "
            "tells more.\r\n");
}

// Names are matched without regard to case, and the reply uses the spelling in the list: "dan" and
// "DAN" are both answered with "Dan". The requested level, 90 or the shitlist's 0, is dropped.
TEST_F(CommandHandlerTest, AListedNameIsAnsweredWithTheLevelItKeeps) {
  SetUpChannel(kNoOps);
  bot.AddAccess("Dan", 0, 75);
  const auto before = Access();
  EXPECT_EQ(Command("useradd dan 90"),
            "/w Ann Dan is already listed at level 75.\r\n");
  EXPECT_EQ(Command("shitadd DAN"),
            "/w Ann Dan is already listed at level 75.\r\n");
  // Compares names, levels and order, so a moved or replaced entry would show up as well.
  EXPECT_EQ(Access(), before);
  EXPECT_FALSE(ListSaved());
}

TEST_F(CommandHandlerTest, UseraddWithoutALevelChangesNothing) {
  SetUpChannel(kOps);
  for (const char* command : {"useradd Dan", "useradd Dan high"}) {
    EXPECT_EQ(Command(command), "/w Ann Usage: useradd <name> <level>\r\n");
  }
  EXPECT_EQ(bot.accessList().Find("Dan"), nullptr);
  EXPECT_FALSE(ListSaved());
  // Dan is not shitlisted: joining gets him no ban.
  platform.Advance(30);
  bot.FlushQueue();
  const size_t before = Output().size();
  Event("1002 JOIN Dan 0010 [CHAT]");
  EXPECT_EQ(Output().substr(before), "");
}

// The shitlist shows levels of 0 and below, but the ban on joining needs exactly 0. Dan at -5 is
// therefore listed and still let in, although the bot has operator flags.
TEST_F(CommandHandlerTest, NegativeLevelIsListedButNeverBanned) {
  SetUpChannel(kOps);
  EXPECT_EQ(Command("useradd Dan -5"), "/w Ann Added Dan, Level -5\r\n");
  EXPECT_EQ(Command("shitlist"),
            "/w Ann access List:\r\n/w Ann Dan -5\r\n"
            "/w Ann End of Access List.\r\n");
  platform.Advance(30);
  // Sends what is left of the list's several lines before the output is measured.
  bot.FlushQueue();
  const size_t before = Output().size();
  Event("1002 JOIN Dan 0010 [CHAT]");
  EXPECT_EQ(Output().substr(before), "");
}

TEST_F(CommandHandlerTest, ListsShowTheirLevelsNewestFirst) {
  SetUpChannel(kNoOps);
  // The levels lie on both sides of each limit: 0 and 1 for the shitlist, 100 and 101 for the user
  // list. The entry at 101 shows in neither.
  bot.AddAccess("low", 0, -3);
  bot.AddAccess("zero", 0, 0);
  bot.AddAccess("mid", 0, 50);
  bot.AddAccess("top", 0, 100);
  bot.AddAccess("over", 0, 101);
  bot.AddAccess("one", 0, 1);
  EXPECT_EQ(Command("userlist"),
            "/w Ann access List:\r\n"
            "/w Ann one 1\r\n"
            "/w Ann top 100\r\n"
            "/w Ann mid 50\r\n"
            "/w Ann zero 0\r\n"
            "/w Ann low -3\r\n"
            "/w Ann Ann 100\r\n"
            "/w Ann End of Access List.\r\n");
  EXPECT_EQ(Command("shitlist"),
            "/w Ann access List:\r\n"
            "/w Ann zero 0\r\n"
            "/w Ann low -3\r\n"
            "/w Ann End of Access List.\r\n");
  // Listing changes nothing, so no file is written.
  EXPECT_FALSE(ListSaved());
}

// A new entry takes precedence over every older one, so adding one is a
// way to change other users' levels: nobody may add an entry that would
// decide the level of a user at or above his own (himself included), nor
// grant more than his own level.
TEST_F(CommandHandlerTest, AddingCannotOverruleUsersAtOrAboveTheSpeaker) {
  struct Case {
    int32_t speakerLevel;
    const char* command;
    std::vector<std::pair<std::string, int>> before;  // oldest first
    const char* output;
    bool added;  // and saved
  };
  const char* const kRefused = "/w Ann Insufficient privilege.\r\n";
  const std::vector<Case> kCases = {
      // A level-75 shitadd that would shitlist the masters.
      {75, "shitadd *", {{"Owner", 1000}}, kRefused, false},
      {75, "shitadd Own*", {{"Owner", 1000}}, kRefused, false},
      {75, "shitadd *", {}, kRefused, false},  // covers Ann herself
      {75, "shitadd Bob", {{"B*", 75}}, kRefused, false},
      // Max is covered only through a pattern the new one does not match.
      {75, "shitadd *x", {{"M*", 80}}, kRefused, false},
      {75,
       "shitadd Zed",
       {{"Owner", 1000}},
       "/w Ann Zed Shitlisted.\r\n",
       true},
      {75, "shitadd Bob", {{"B*", 74}}, "/w Ann Bob Shitlisted.\r\n", true},
      {75, "shitadd *x", {{"M*", 60}}, "/w Ann *x Shitlisted.\r\n", true},
      // Listed above the speaker: refused, without telling the level.
      {75, "shitadd owner", {{"Owner", 1000}}, kRefused, false},
      {100, "useradd Own* 0", {{"Owner", 1000}}, kRefused, false},
      {100, "useradd A* 20", {}, kRefused, false},
      {100, "useradd Dan 101", {}, kRefused, false},
      // Nobody makes his equals: a name below him stays below him.
      {100, "useradd Dan 100", {}, kRefused, false},
      {100, "useradd Dan 99", {}, "/w Ann Added Dan, Level 99\r\n", true},
      {100,
       "useradd Carl* 40",
       {{"Owner", 1000}},
       "/w Ann Added Carl*, Level 40\r\n",
       true},
      {100, "useradd owner 5", {{"Owner", 1000}}, kRefused, false},
      // Listed below the speaker: nothing changes, and the reply says so.
      {100,
       "useradd carl 5",
       {{"Carl", 40}},
       "/w Ann Carl is already listed at level 40.\r\n",
       false},
  };
  SetUpChannel(kNoOps);
  bot.mutableSeenList().Add("Max", 0x10, 0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << c.speakerLevel << " '" << c.command << "'");
    std::remove(ListPath().c_str());
    bot.mutableAccessList().Clear();
    bot.AddAccess("Ann", 0, c.speakerLevel);
    for (const auto& [pattern, level] : c.before) {
      bot.AddAccess(pattern, 0, level);
    }
    const auto before = Access();
    EXPECT_EQ(Command(c.command), c.output);
    EXPECT_EQ(bot.accessList().Count(),
              static_cast<int>(before.size()) + (c.added ? 1 : 0));
    // Only a change is saved.
    EXPECT_EQ(ListSaved(), c.added);
  }
}

TEST_F(CommandHandlerTest, DeleteNeedsAHigherLevelThanTheTarget) {
  struct Case {
    int32_t speakerLevel;
    const char* command;
    std::vector<std::pair<std::string, int>> before;  // oldest first
    const char* output;
    bool deleted;
  };
  const std::vector<Case> kCases = {
      {100, "userdel Ann", {}, "/w Ann Insufficient privilege.\r\n", false},
      {100,
       "userdel Bob",
       {{"Bob", 100}},
       "/w Ann Insufficient privilege.\r\n",
       false},
      {100,
       "userdel Bob",
       {{"Bob", 120}},
       "/w Ann Insufficient privilege.\r\n",
       false},
      {100, "userdel Bob", {{"Bob", 99}}, "/w Ann Deleted Bob\r\n", true},
      {100, "userdel bob", {{"Bob", 0}}, "/w Ann Deleted bob\r\n", true},
      {100, "userdel Zed", {}, "/w Ann cannot delete Zed\r\n", false},
      // Listed through a pattern only: the level counts, removal does not.
      {100, "userdel Bob", {{"B*", 10}}, "/w Ann cannot delete Bob\r\n", false},
      {100, "userdel B*", {{"B*", 10}}, "/w Ann Deleted B*\r\n", true},
      // Bob would fall back to B* and stand at Ann's level.
      {100,
       "userdel Bob",
       {{"B*", 100}, {"Bob", 10}},
       "/w Ann Insufficient privilege.\r\n",
       false},
      {100,
       "userdel Bob",
       {{"B*", 99}, {"Bob", 10}},
       "/w Ann Deleted Bob\r\n",
       true},
      // shitdel at 75 deletes anything below 75, not only the shitlist.
      {75, "shitdel Bob", {{"Bob", 74}}, "/w Ann Deleted Bob\r\n", true},
      {75, "shitdel Bob", {{"Bob", 50}}, "/w Ann Deleted Bob\r\n", true},
      {75, "shitdel Bob", {{"Bob", 0}}, "/w Ann Deleted Bob\r\n", true},
      {75, "shitdel Bob", {{"Bob", -9}}, "/w Ann Deleted Bob\r\n", true},
      {75,
       "shitdel Bob",
       {{"Bob", 75}},
       "/w Ann Insufficient privilege.\r\n",
       false},
      {75, "shitdel Zed", {}, "/w Ann cannot delete Zed\r\n", false},
      {75, "shitdel Ann", {}, "/w Ann Insufficient privilege.\r\n", false},
  };
  SetUpChannel(kNoOps);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << c.speakerLevel << " '" << c.command << "'");
    std::remove(ListPath().c_str());
    bot.mutableAccessList().Clear();
    bot.AddAccess("Ann", 0, c.speakerLevel);
    std::vector<std::pair<std::string, int>> all = {{"Ann", c.speakerLevel}};
    for (const auto& [pattern, level] : c.before) {
      bot.AddAccess(pattern, 0, level);
      all.emplace_back(pattern, level);
    }
    EXPECT_EQ(Command(c.command), c.output);
    if (c.deleted) {
      std::vector<std::pair<std::string, int>> left;
      const std::string named = std::string(c.command).substr(8);
      for (const auto& entry : all) {
        if (!EqualFoldingAscii(entry.first, named)) left.push_back(entry);
      }
      EXPECT_EQ(ReadFile(ListPath()), SavedFile(ListPath(), left));
      EXPECT_EQ(bot.accessList().Count(), static_cast<int>(left.size()));
    } else {
      EXPECT_FALSE(ListSaved());
      EXPECT_EQ(bot.accessList().Count(), static_cast<int>(all.size()));
    }
  }
}

TEST_F(CommandHandlerTest, FailedSaveIsLoggedToldAndTheChangeKept) {
  SetUpChannel(kNoOps, 100);
  bot.AddAccess("Old", 0, 10);
  Configure([&](Settings& settings) {
    settings.userListPath = dir.File("missing/users.lst");
  });
  const std::string told =
      "/w Ann Could not save the user list: No such file or directory\r\n";
  // shitadd saves before it replies, useradd and userdel after.
  EXPECT_EQ(Command("shitadd Zed"), told + "/w Ann Zed Shitlisted.\r\n");
  EXPECT_EQ(Command("useradd Dan 60"), "/w Ann Added Dan, Level 60\r\n" + told);
  EXPECT_EQ(Command("userdel Old"), "/w Ann Deleted Old\r\n" + told);
  EXPECT_EQ(bot.accessList().LevelOf("Zed"), 0);
  EXPECT_EQ(bot.accessList().LevelOf("Dan"), 60);
  EXPECT_EQ(bot.accessList().Find("Old"), nullptr);
  int failures = 0;
  for (const std::string& message : LogMessages()) {
    if (message.starts_with("Cannot save the user list: cannot create ")) {
      EXPECT_NE(message.find("missing/users.lst.tmp: No such file"),
                std::string::npos)
          << message;
      ++failures;
    }
  }
  EXPECT_EQ(failures, 3);
}

}  // namespace

}  // namespace vex
