// The bot's answers to users coming, going and changing, and to the
// server's notices.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "support/bot_fixture.h"

namespace vex {

namespace {

using ::vex::testing::BotTest;
using ::vex::testing::ReadFile;

class ChannelEventTest : public BotTest {
 protected:
  // What the bot produced for one event line.
  std::string After(const std::string& line) {
    // Output() accumulates over the whole test, so the length before the event marks where its own
    // output starts.
    const size_t before = Output().size();
    Event(line);
    return Output().substr(before);
  }

  // Lets a table case start from an empty output queue and pacing clock.
  void Reset() {
    bot.mutableOutput().StartConnection();
    platform.Advance(30);
  }
};

// One join and what it should cause. The bot is in the channel besides `others`, so with `others`
// empty the joiner is the second user, and with one name there he is the third. `logged` leaves
// out the lines that record sending.
struct JoinCase {
  const char* label;
  int32_t botFlags;
  std::vector<std::string> others;                  // already in the channel
  std::vector<std::pair<const char*, int>> access;  // oldest first
  const char* joiner;
  const char* output;
  const char* logged;  // null: nothing logged
  bool greeted;
};

// A ban needs level 0 exactly and flag 0x02 or 0x04 on the bot, and it rules out the greeting. A
// join that brings no ban is greeted when the roster then holds two, so even a shitlisted user
// gets "Yo!" from a bot without those flags.
TEST_F(ChannelEventTest, JoinBansOrGreets) {
  const std::vector<JoinCase> kCases = {
      {"shitlisted, with ops",
       0x02,
       {},
       {{"*lamer*", 0}},
       "xLamerx",
       "/ban xLamerx\r\n",
       "xLamerx Is on the shitlist .",
       false},
      {"shitlisted, ops bit 4",
       0x04,
       {},
       {{"Dan", 0}},
       "dan",
       "/ban dan\r\n",
       "dan Is on the shitlist .",
       false},
      {"shitlisted among others",
       0x06,
       {"Ann"},
       {{"Dan", 0}},
       "Dan",
       "/ban Dan\r\n",
       "Dan Is on the shitlist .",
       false},
      {"newest pattern decides",
       0x02,
       {},
       {{"D*", 100}, {"Dan", 0}},
       "Dan",
       "/ban Dan\r\n",
       "Dan Is on the shitlist .",
       false},
      {"newest pattern spares",
       0x02,
       {},
       {{"Dan", 0}, {"D*", 100}},
       "Dan",
       "Yo!\r\n",
       nullptr,
       true},
      {"shitlisted, no ops",
       0x10,
       {},
       {{"Dan", 0}},
       "Dan",
       "Yo!\r\n",
       nullptr,
       true},
      {"shitlisted, flag 8 is no op",
       0x08,
       {},
       {{"Dan", 0}},
       "Dan",
       "Yo!\r\n",
       nullptr,
       true},
      {"negative level",
       0x02,
       {},
       {{"Dan", -1}},
       "Dan",
       "Yo!\r\n",
       nullptr,
       true},
      {"unlisted", 0x02, {}, {}, "Dan", "Yo!\r\n", nullptr, true},
      {"third user", 0x10, {"Ann"}, {}, "Dan", "", nullptr, false},
      {"third user with ops",
       0x02,
       {"Ann"},
       {{"Dan", 1}},
       "Dan",
       "",
       nullptr,
       false},
      // A join of a name the roster holds changes nothing there, but the
      // tests still run.
      {"repeated join", 0x10, {"Ann"}, {}, "ANN", "Yo!\r\n", nullptr, true},
  };
  for (const JoinCase& c : kCases) {
    SCOPED_TRACE(c.label);
    Reset();
    bot.mutableAccessList().Clear();
    // Greeted marks live in the seen list and outlast a change of channel. Left over from
    // "unlisted", Dan's mark would fail "third user", which expects none.
    bot.mutableSeenList().Clear();
    // The order of adding matters because the newest match decides: D* at 100 and then Dan at 0
    // gives level 0 and a ban, while the other order gives 100 and a greeting.
    for (const auto& [pattern, level] : c.access) {
      bot.AddAccess(pattern, 0, level);
    }
    ConnectBot();
    EnterChannel(c.others, c.botFlags);
    // Taken once the bot is in the channel, so that whatever connecting and entering log is not
    // held against the join.
    const size_t logBefore = LogMessages().size();
    EXPECT_EQ(After(std::string("1002 JOIN ") + c.joiner + " 0010 [CHAT]"),
              c.output);
    std::vector<std::string> logged = LogMessages();
    logged.erase(logged.begin(),
                 logged.begin() + static_cast<std::ptrdiff_t>(logBefore));
    // Lines that were sent are logged as well; keep the others.
    std::erase_if(logged, [](const std::string& message) {
      return message.rfind("SendNow(): ", 0) == 0;
    });
    if (c.logged != nullptr) {
      EXPECT_EQ(logged, std::vector<std::string>{c.logged});
    } else {
      EXPECT_TRUE(logged.empty());
    }
    EXPECT_EQ(bot.seenList().IsGreeted(c.joiner), c.greeted ? 1 : 0);
    EXPECT_NE(bot.seenList().Find(c.joiner), nullptr);
    EXPECT_NE(bot.channel().roster().Find(c.joiner), nullptr);
  }
}

struct LeaveCase {
  const char* label;
  int32_t botFlags;
  std::vector<std::string> others;
  const char* leaver;
  const char* output;
};

// With the leaver taken off, a roster of one and a bot without flag 0x02 or 0x04 bring /rejoin.
// The name need not have been in the roster: Zed's leaving still triggers it when the bot is
// alone. The bot's own leaving empties the roster and does not.
TEST_F(ChannelEventTest, LeaveRejoinsOnlyWhenAloneWithoutOps) {
  const std::vector<LeaveCase> kCases = {
      {"last other user, ops", 0x02, {"Ann"}, "Ann", ""},
      {"last other user, ops bit 4", 0x04, {"Ann"}, "ann", ""},
      {"last other user, no ops", 0x10, {"Ann"}, "Ann", "/rejoin\r\n"},
      {"last other user, no flags", 0x00, {"Ann"}, "ANN", "/rejoin\r\n"},
      {"two remain", 0x10, {"Ann", "Bob"}, "Ann", ""},
      {"bot itself leaves, roster empty", 0x10, {}, "Robo", ""},
      {"unknown name, bot alone", 0x10, {}, "Zed", "/rejoin\r\n"},
      {"unknown name, two in roster", 0x10, {"Ann"}, "Zed", ""},
  };
  for (const LeaveCase& c : kCases) {
    SCOPED_TRACE(c.label);
    Reset();
    ConnectBot();
    EnterChannel(c.others, c.botFlags);
    EXPECT_EQ(After(std::string("1003 LEAVE ") + c.leaver + " 0010"), c.output);
    EXPECT_EQ(bot.channel().roster().Find(c.leaver), nullptr);
  }
}

TEST_F(ChannelEventTest, SeenListKeepsUsersAndMarksAcrossLeaving) {
  ConnectBot();
  EnterChannel({"Ann"}, 0x10);
  EXPECT_EQ(bot.seenList().Find("Ann")->flags, 0x10);
  Event("1002 JOIN Dan 0012 [CHAT]");
  Event("1003 LEAVE Dan 0012");
  Event("1003 LEAVE Ann 0010");
  // Only the bot is left here: leaving takes names off the roster, while the seen list keeps them.
  EXPECT_EQ(bot.channel().roster().Count(), 1);
  ASSERT_NE(bot.seenList().Find("Dan"), nullptr);
  EXPECT_EQ(bot.seenList().IsGreeted("Dan"), 0);  // three in the roster
  // Dan comes back to a channel of two: greeted now, and his first flags
  // stay in the seen list.
  EXPECT_EQ(After("1002 JOIN Dan 0000 [CHAT]"), "Yo!\r\n");
  EXPECT_EQ(bot.seenList().IsGreeted("Dan"), 1);
  // The 0x12 comes from the first join's field 0012, which is read as hexadecimal. The roster
  // dropped Dan when he left, so his new entry there takes the 0000 of the second join.
  EXPECT_EQ(bot.seenList().Find("Dan")->flags, 0x12);
  EXPECT_EQ(bot.channel().roster().Find("Dan")->flags, 0x00);
}

TEST_F(ChannelEventTest, FlagsEventUpdatesSeenListAndRoster) {
  ConnectBot();
  EnterChannel({"Ann"}, 0x10);
  // At level 0 Dan is banned on joining as soon as the bot has operator rights, which makes his
  // joins a probe for them.
  bot.AddAccess("Dan", 0, 0);
  EXPECT_EQ(After("1009 USER Ann 0012 [CHAT]"), "");
  EXPECT_EQ(bot.seenList().Find("Ann")->flags, 0x12);
  EXPECT_EQ(bot.channel().roster().Find("Ann")->flags, 0x12);
  // A name neither list holds is not added.
  Event("1009 USER Zed 0002 [CHAT]");
  EXPECT_EQ(bot.seenList().Find("Zed"), nullptr);
  EXPECT_EQ(bot.channel().roster().Find("Zed"), nullptr);
  // The bot's own flags decide its operator rights.
  EXPECT_EQ(After("1002 JOIN Dan 0010 [CHAT]"), "");
  // Makes Dan's next join a fresh one. Robo and Ann stay behind, two in the roster, so nothing
  // calls for a rejoin.
  Event("1003 LEAVE Dan 0010");
  Event("1009 USER Robo 0002 [CHAT]");
  EXPECT_EQ(bot.seenList().Find("Robo")->flags, 0x02);
  EXPECT_EQ(After("1002 JOIN Dan 0010 [CHAT]"), "/ban Dan\r\n");
  // Seen only in the seen list (whispered), the flags land there alone.
  Event("1004 WHISPER Eve 0010 \"hi\"");
  Event("1009 USER Eve 0002 [CHAT]");
  EXPECT_EQ(bot.seenList().Find("Eve")->flags, 0x02);
  EXPECT_EQ(bot.channel().roster().Find("Eve"), nullptr);
}

TEST_F(ChannelEventTest, ShownUsersGoToBothListsWithoutGreeting) {
  ConnectBot();
  Event("1007 CHANNEL \"Main\"");
  EXPECT_EQ(After("1001 USER Robo 0002 [CHAT]"), "");
  // With flag 0x02 on the bot and Dan at level 0, a join would bring a ban; the silence below
  // shows that event 1001 does not run the join tests.
  bot.AddAccess("Dan", 0, 0);
  // Shown, not joining: neither a ban nor a greeting.
  EXPECT_EQ(After("1001 USER Dan 0010 [CHAT]"), "");
  EXPECT_NE(bot.seenList().Find("Dan"), nullptr);
  EXPECT_NE(bot.channel().roster().Find("Dan"), nullptr);
  EXPECT_EQ(bot.seenList().IsGreeted("Dan"), 0);
}

TEST_F(ChannelEventTest, NoticesAreLoggedWithTheirPrefix) {
  const std::vector<std::pair<const char*, const char*>> kCases = {
      {"1006 BROADCAST Server 0000 \"server going down\"",
       "BROADCAST MSG: server going down"},
      {"1013 CHANNELFULL \"Busy Place\"", "CHANNEL FULL: Busy Place"},
      {"1014 NOCHANNEL \"Nowhere\"", "CHANNEL DOES NOT EXIST: Nowhere"},
      {"1015 RESTRICTED \"Club\"", "CHANNEL RESTRICTED: Club"},
      {"1018 INFO \"Welcome aboard\"", "INFO: Welcome aboard"},
      {"1019 ERROR \"That user is not logged on.\"",
       "ERROR: That user is not logged on."},
      {"1018 INFO \"\"", "INFO: "},
  };
  ConnectBot();
  for (const auto& [line, message] : kCases) {
    SCOPED_TRACE(line);
    // The log only grows, so the text past the old length is what this notice added.
    const std::string before = LogText();
    EXPECT_EQ(After(line), "");
    const std::string added = LogText().substr(before.size());
    // One log line: the 24-character time, a blank, the message, CR LF. The
    // line feed of the format does not reach the file.
    ASSERT_GE(added.size(), 25u);
    EXPECT_EQ(added.substr(25), std::string(message) + "\r\n");
    EXPECT_EQ(added.find('\n'), added.size() - 1);
  }
  // An outgoing whisper's echo does nothing.
  const std::string before = LogText();
  EXPECT_EQ(After("1010 WHISPER Ann 0010 \"hi\""), "");
  EXPECT_EQ(LogText(), before);
  // An incoming whisper, event 1004, would have added an unknown speaker to the seen list.
  EXPECT_EQ(bot.seenList().Find("Ann"), nullptr);
}

TEST_F(ChannelEventTest, ShutdownSavesToTheConfiguredPath) {
  bot.AddAccess("*", 0, 20);
  bot.AddAccess("bob", 0, 100);
  EXPECT_EQ(bot.OnShutdown(), 1);
  // The file runs oldest first, the reverse of Entries(), so that adding its lines in order
  // rebuilds the same list with the same newest match.
  EXPECT_EQ(ReadFile(bot.settings().userListPath),
            ";\r\n; " + bot.settings().userListPath +
                " ~ User Access list.\r\n;\r\n* 20\r\nbob 100\r\n");
  // The log is closed afterwards.
  EXPECT_EQ(bot.Log("after"), 0);
}

TEST_F(ChannelEventTest, ShutdownWithAnEmptyListWritesTheHeader) {
  ::vex::testing::WriteFile(bot.settings().userListPath, "old 1\r\n");
  // A list without entries is saved like another one: "old 1" is replaced, and the three comment
  // lines remain.
  EXPECT_EQ(bot.OnShutdown(), 1);
  EXPECT_EQ(ReadFile(bot.settings().userListPath),
            ";\r\n; " + bot.settings().userListPath +
                " ~ User Access list.\r\n;\r\n");
}

TEST_F(ChannelEventTest, FailedShutdownSaveIsLoggedBeforeTheLogCloses) {
  bot.AddAccess("bob", 0, 100);
  // The directory "missing" does not exist, so neither the list nor its temporary file can be
  // created and the save has to fail.
  Configure([&](Settings& settings) {
    settings.userListPath = dir.File("missing/users.lst");
  });
  // A failed save does not fail the shutdown, which still returns 1. The save has to come before
  // the log closes, or its reason would be lost.
  EXPECT_EQ(bot.OnShutdown(), 1);
  const std::vector<std::string> log = LogMessages();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Cannot save the user list: ", 0), 0u) << log[0];
  EXPECT_EQ(bot.accessList().Count(), 1);
}

}  // namespace

}  // namespace vex
