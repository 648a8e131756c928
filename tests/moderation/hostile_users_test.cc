// What a hostile user in the channel tries: shitlisting a master listed only
// through a pattern, hiding a command behind bytes the server drops,
// guessing the access password, flooding the bot with requests for help,
// and filling the bot's memory with ever-new names.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;

class HostileUserTest : public BotTest {
 protected:
  HostileUserTest() {
    Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
    ConnectBot();
    EnterChannel({"Ann", "Bob"}, 0x02);
  }

  std::string Whisper(const std::string& text, const std::string& from) {
    platform.Advance(30);
    DrainQueue();
    NewOutput();
    Event(Format("1004 WHISPER %s 0000 \"%s\"", from.c_str(), text.c_str()));
    return NewOutput();
  }

  int Logged(const std::string& prefix) {
    int count = 0;
    for (const std::string& line : LogMessages()) {
      if (line.starts_with(prefix)) ++count;
    }
    return count;
  }
};

TEST_F(HostileUserTest, NoNewPatternMayNameAUserAtOrAboveTheSpeaker) {
  struct Case {
    int32_t speaker;
    const char* command;
    std::vector<std::pair<const char*, int>> access;  // oldest first
    bool refused;
  };
  const Case kCases[] = {
      // Masters listed only through a pattern, never seen by the bot.
      {75, "shitadd Owner", {{"Own*", 1000}}, true},
      {100, "useradd Owner 5", {{"Owner*", 1000}}, true},
      {75, "shitadd *o*", {{"Owner", 100}}, true},
      {75, "shitadd ?wner", {{"Ow*r", 100}}, true},
      {75, "shitadd %e%", {{"*n~e*", 100}}, false},
      {75, "shitadd *x*", {{"Owner", 100}}, false},
      // "Ownx" would match both.
      {75, "shitadd *x*", {{"Owner", 100}, {"Own*", 100}}, true},
      {75, "shitadd Bob", {{"Own*", 100}}, false},
      {100, "useradd Guest* 20", {{"G?st*", 100}}, false},
      {100, "useradd Gu?st* 20", {{"*uest", 100}}, true},
      // An entry below the speaker may be overruled.
      {100, "useradd *lamer* 0", {{"xlamerx", 99}}, false},
      // Refused, not answered with the level the name is listed at.
      {75, "shitadd Owner", {{"Owner", 100}}, true},
      {100, "useradd boss 5", {{"Boss", 1000}}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.command);
    bot.mutableAccessList().Clear();
    for (const auto& [pattern, level] : c.access) {
      bot.AddAccess(pattern, 0, level);
    }
    bot.AddAccess("Ann", 0, c.speaker);
    bot.mutableSeenList().SetValidated("Ann");
    const size_t before = bot.accessList().Count();
    const std::string out = Whisper(c.command, "Ann");
    EXPECT_EQ(out == "/w Ann Insufficient privilege.\r\n", c.refused) << out;
    EXPECT_EQ(bot.accessList().Count(), before + (c.refused ? 0 : 1));
  }
}

TEST_F(HostileUserTest, GuessingThePasswordLocksTheGuesserOut) {
  bot.AddAccess("Mallory", 0, 100);
  // A flood of guesses: a handful of log lines, no more.
  for (int i = 0; i < 100000; ++i) {
    Event(Format("1004 WHISPER Mallory 0000 \"validate guess%d\"", i));
  }
  EXPECT_LE(Logged("Validation request by Mallory rejected"), 3);
  EXPECT_LE(LogMessages().size(), 8u);
  // The right password from a locked-out name is refused until the lock
  // ends, ten minutes after it began.
  EXPECT_EQ(Whisper("validate Secret", "Mallory"), "");
  EXPECT_EQ(bot.seenList().IsValidated("Mallory"), 0);
  platform.Advance(9 * 60 - 30);
  EXPECT_EQ(Whisper("validate Secret", "Mallory"), "");
  platform.Advance(60);
  EXPECT_EQ(Whisper("validate Secret", "Mallory"),
            "/w Mallory Authentication Accepted.\r\n");
  // Other names were never held up.
  EXPECT_EQ(Whisper("validate Secret", "Bob"),
            "/w Bob Authentication Accepted.\r\n");
}

TEST_F(HostileUserTest, NoEntryAtOrAboveTheSpeakerMayBeDeleted) {
  bot.AddAccess("Ann", 0, 75);
  Event("1004 WHISPER Ann 0000 \"validate Secret\"");
  // Patterns that do not match their own text, at a master's level.
  for (const char* pattern : {"x\\*", "a\\?b", "Own\\%"}) {
    SCOPED_TRACE(pattern);
    bot.AddAccess(pattern, 0, 100);
    EXPECT_EQ(Whisper(Format("shitdel %s", pattern), "Ann"),
              "/w Ann Insufficient privilege.\r\n");
    EXPECT_NE(bot.accessList().Find(pattern), nullptr);
  }
  bot.AddAccess("y\\*", 0, 74);
  EXPECT_EQ(Whisper("shitdel y\\*", "Ann"), "/w Ann Deleted y\\*\r\n");
}

TEST_F(HostileUserTest, BytesTheServerDropsHideNoCommandFromTheGates) {
  bot.AddAccess("Owner", 0, 100);
  bot.AddAccess("Ann", 0, 75);
  Event("1004 WHISPER Ann 0000 \"validate Secret\"");
  // The server drops 0x03 and 0x04 from what the bot sends: each of these
  // would reach it as "/ban Owner" or "/kick Owner".
  for (const char* command :
       {"say \x03/ban Owner", "say \x04\x03/kick Owner", "kick \x03Owner",
        "ban Owner\x04", "ignore Ow\x03ner"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Whisper(command, "Ann"), "/w Ann Insufficient privilege.\r\n");
  }
  EXPECT_EQ(Whisper("say \x03hi\x04 all", "Ann"), "hi all\r\n");
  EXPECT_EQ(Whisper("kick B\x04ob", "Ann"), "/kick Bob\r\n");
}

TEST_F(HostileUserTest, AskingForHelpTooFastSquelchesLikeTalk) {
  bot.AddAccess("Ann", 0, 100);
  Event("1004 WHISPER Ann 0000 \"validate Secret\"");
  platform.Advance(30);
  DrainQueue();
  NewOutput();
  // Each answer differs, so none is dropped as a repeat of a waiting line.
  for (int i = 0; i < 20; ++i) {
    Event(Format("1004 WHISPER Mallory 0000 \"help x%d\"", i));
    Event(Format("1004 WHISPER Ann 0000 \"help y%d\"", i));
  }
  platform.Advance(600);
  DrainQueue();
  const std::string out = NewOutput();
  auto answersTo = [&out](const std::string& name) {
    int count = 0;
    for (size_t at = out.find("/w " + name + " "); at != std::string::npos;
         at = out.find("/w " + name + " ", at + 1)) {
      ++count;
    }
    return count;
  };
  EXPECT_EQ(answersTo("Mallory"), 1) << out;
  EXPECT_NE(out.find("/w Mallory There is no command x0; whisper help for "
                     "yours.\r\n"),
            std::string::npos);
  EXPECT_EQ(Logged("Ignoring Mallory for Flooding"), 1);
  // A validated master is not held to the talk gates.
  EXPECT_EQ(answersTo("Ann"), 20) << out;
  // Squelched for the run, as a flooding talker is.
  EXPECT_EQ(Whisper("help", "Mallory"), "");
  EXPECT_NE(Whisper("help", "Bob").find("/w Bob Your commands until you"),
            std::string::npos);
}

TEST_F(HostileUserTest, EverNewNamesNeverPassTheSeenLimit) {
  Configure([&](Settings& settings) { settings.seenLimit = 1000; });
  bot.AddAccess("Ann", 0, 100);
  bot.AddAccess("Carol", 0, 100);
  Event("1004 WHISPER Ann 0000 \"validate Secret\"");
  Event("1004 WHISPER Carol 0000 \"validate Secret\"");
  // Names that know the access password are no exception: validating
  // must not let anybody grow the list past its limit.
  for (int i = 0; i < 20000; ++i) {
    Event(Format("1004 WHISPER stranger%d 0000 \"%s\"", i,
                 i % 2 == 0 ? "hello" : "validate Secret"));
  }
  EXPECT_EQ(bot.seenList().Count(), 1000);
  EXPECT_NE(bot.seenList().Find("stranger19999"), nullptr);
  EXPECT_EQ(bot.seenList().IsValidated("stranger19999"), 1);
  EXPECT_EQ(bot.seenList().Find("stranger1"), nullptr);
  // Users in the channel now stay, validated or not; a validated user who
  // is not here is forgotten like anybody else, and validates again.
  EXPECT_EQ(bot.seenList().IsValidated("Ann"), 1);
  EXPECT_NE(bot.seenList().Find("Bob"), nullptr);
  EXPECT_EQ(bot.seenList().Find("Carol"), nullptr);
  EXPECT_EQ(bot.WhisperLevel("Carol"), 0);
  Event("1004 WHISPER Carol 0000 \"validate Secret\"");
  EXPECT_EQ(bot.WhisperLevel("Carol"), 100);
}

// Guesses from names taking turns use up the few wrong passwords the names
// not vouched for share. An account the access list names exactly at
// operator level is vouched for and validates meanwhile; a name matched
// only by a pattern could be anybody's, and waits for a quiet minute.
struct ListedOperatorCase {
  const char* what;
  std::vector<std::pair<const char*, int>> access;  // oldest first
  const char* speaker;
  bool vouched;
};

void PrintTo(const ListedOperatorCase& c, std::ostream* out) { *out << c.what; }

class ListedOperatorTest
    : public HostileUserTest,
      public ::testing::WithParamInterface<ListedOperatorCase> {};

TEST_P(ListedOperatorTest, ValidatesDuringAGuessingFlood) {
  const ListedOperatorCase& c = GetParam();
  for (const auto& [pattern, level] : c.access) {
    bot.AddAccess(pattern, 0, level);
  }
  for (int i = 0; i < 20; ++i) {
    Event(Format("1004 WHISPER Guesser%d 0000 \"validate guess\"", i));
  }
  NewOutput();
  const std::string accepted =
      Format("/w %s Authentication Accepted.\r\n", c.speaker);
  Event(Format("1004 WHISPER %s 0000 \"validate Secret\"", c.speaker));
  EXPECT_EQ(NewOutput(), c.vouched ? accepted : "");
  platform.Advance(60);
  Event(Format("1004 WHISPER %s 0000 \"validate Secret\"", c.speaker));
  EXPECT_EQ(NewOutput(), accepted);
}

const ListedOperatorCase kListedOperatorCases[] = {
    {"a master", {{"Owner", 100}}, "Owner", true},
    {"an operator, listed in other letter case",
     {{"owner", 75}},
     "OWNER",
     true},
    {"below operator level", {{"Owner", 74}}, "Owner", false},
    {"matched by a pattern only", {{"Own*", 100}}, "Owner", false},
    {"named by a pattern that matches itself", {{"Own*", 100}}, "Own*", false},
    {"demoted by a newer pattern",
     {{"Owner", 100}, {"Own*", 50}},
     "Owner",
     false},
    {"named after a pattern", {{"Own*", 50}, {"Owner", 100}}, "Owner", true},
    {"listed low, raised by a newer pattern",
     {{"Owner", 50}, {"Own*", 100}},
     "Owner",
     false},
    {"not listed", {}, "Owner", false},
};

INSTANTIATE_TEST_SUITE_P(
    Access, ListedOperatorTest, ::testing::ValuesIn(kListedOperatorCases),
    [](const ::testing::TestParamInfo<ListedOperatorCase>& info) {
      std::string name = info.param.what;
      std::erase_if(name, [](char c) {
        return !std::isalnum(static_cast<unsigned char>(c));
      });
      return name;
    });

}  // namespace
}  // namespace vex
