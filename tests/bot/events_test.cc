#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/chat_client.h"
#include "support/recording_client.h"
#include "support/waiting_lines.h"

namespace vex {
namespace {

using ::vex::testing::ClientTest;
using Lines = std::vector<std::string>;

class EventsTest : public ClientTest {
 protected:
  int Event(const std::string& line) {
    return client.DispatchEvent(line.c_str());
  }

  // The roster as "name/flags", newest first.
  Lines Roster() const {
    Lines entries;
    for (const UserEntry& entry : client.channel().roster().Entries()) {
      entries.push_back(entry.name + "/" + std::to_string(entry.flags));
    }
    return entries;
  }
};

TEST_F(EventsTest, EachCodeReachesItsOperation) {
  struct Case {
    const char* line;
    const char* call;
  };
  const Case kCases[] = {
      {"1001 USER Ann 0010 [CHAT]", "OnUserShown Ann|10|"},
      {"1002 JOIN Ann 0012 [CHAT]", "OnUserJoined Ann|12|"},
      {"1003 LEAVE Ann 0010", "OnUserLeft Ann|10|"},
      {"1004 WHISPER Ann 0010 \"psst\"", "OnWhisper Ann|10|psst"},
      {"1005 TALK Ann 0010 \"hi\"", "OnChannelTalk Ann|10|hi"},
      {"1006 BROADCAST Server 0001 \"down soon\"",
       "OnBroadcast Server|1|down soon"},
      {"1007 CHANNEL \"Main Hall\"", "OnChannel |0|Main Hall"},
      {"1009 USER Ann 0002 [CHAT]", "OnUserFlags Ann|2|"},
      {"1010 WHISPER Ann 0010 \"sent\"", "OnWhisperSent Ann|10|sent"},
      {"1013 INFO \"Full\"", "OnChannelFull |0|Full"},
      {"1014 INFO \"Missing\"", "OnChannelMissing |0|Missing"},
      {"1015 INFO \"Closed\"", "OnChannelRestricted |0|Closed"},
      {"1018 INFO \"note\"", "OnInfo |0|note"},
      {"1019 ERROR \"oops\"", "OnError |0|oops"},
      {"1023 EMOTE Ann 0010 \"waves\"", "OnEmote Ann|10|waves"},
      {"2010 NAME Robo", "OnUniqueName Robo|0|"},
  };
  for (const Case& c : kCases) {
    client.calls.clear();
    EXPECT_EQ(Event(c.line), 1) << c.line;
    ASSERT_FALSE(client.calls.empty()) << c.line;
    // A whisper goes on to OnTalk; talk and emotes may too.
    EXPECT_EQ(client.calls.front(), c.call);
  }
}

TEST_F(EventsTest, UnknownCodesReachNothing) {
  for (const char* line :
       {"1008 X Ann 0010 \"a\"", "1011 X Ann 0010 \"a\"", "1012 X Ann 0010",
        "1016 X Ann 0010", "1017 X Ann 0010", "1020 X Ann 0010",
        "1021 X Ann 0010", "1022 X Ann 0010", "999 X Ann 0010",
        "3000 X Ann 0010", "0", "1000", "1024 X Ann", "2011 NAME Robo"}) {
    EXPECT_EQ(Event(line), 0) << line;
  }
  EXPECT_TRUE(client.calls.empty());
  EXPECT_EQ(client.channel().roster().Count(), 0);
  EXPECT_TRUE(vex::testing::ReadFile(logPath).empty());
}

TEST_F(EventsTest, AnOverLongNameDropsTheLine) {
  const std::string name127(127, 'n');
  const std::string name128(128, 'n');
  EXPECT_EQ(Event("1001 USER " + name128 + " 0010"), 0);
  EXPECT_EQ(Event("1004 WHISPER " + name128 + " 0010 \"hi\""), 0);
  EXPECT_TRUE(client.calls.empty());
  EXPECT_EQ(client.channel().roster().Count(), 0);
  const Lines log = LogMessages();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("1001"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("1004"), std::string::npos) << log[1];
  EXPECT_EQ(Event("1001 USER " + name127 + " 0010"), 1);
  EXPECT_EQ(Roster(), (Lines{name127 + "/16"}));
}

// The base class keeps the roster on its own.
class RosterTest : public ::testing::Test {
 protected:
  int Event(const std::string& line) {
    return client.DispatchEvent(line.c_str());
  }
  Lines Roster() const {
    Lines entries;
    for (const UserEntry& entry : client.channel().roster().Entries()) {
      entries.push_back(entry.name + "/" + std::to_string(entry.flags));
    }
    return entries;
  }

  vex::testing::FakePlatform platform;
  ChatClient client{platform};
};

TEST_F(RosterTest, ShownAndJoinedUsersAreAddedOnce) {
  Event("1001 USER Ann 0010 [CHAT]");
  Event("1002 JOIN Bob 0012 [CHAT]");
  // Shown again, under another case and other flags: the first entry stays.
  Event("1001 USER ANN 0002 [CHAT]");
  Event("1002 JOIN bob 0000 [CHAT]");
  EXPECT_EQ(Roster(), (Lines{"Bob/18", "Ann/16"}));
  for (const UserEntry& entry : client.channel().roster().Entries()) {
    EXPECT_EQ(entry.level, 50);
  }
}

TEST_F(RosterTest, FlagsAndLeavingChangeOnlyListedUsers) {
  Event("1001 USER Ann 0010 [CHAT]");
  Event("1001 USER Bob 0010 [CHAT]");
  Event("1009 USER ANN 0012 [CHAT]");
  Event("1009 USER Cid 0012 [CHAT]");
  EXPECT_EQ(Roster(), (Lines{"Bob/16", "Ann/18"}));
  EXPECT_EQ(client.channel().roster().HasOps("ann"), 2);
  Event("1003 LEAVE bob 0010");
  Event("1003 LEAVE Cid 0010");
  EXPECT_EQ(Roster(), (Lines{"Ann/18"}));
}

TEST_F(RosterTest, EnteringAChannelEmptiesTheRoster) {
  Event("1001 USER Ann 0010 [CHAT]");
  Event("1007 CHANNEL Someone 0012 \"Main Hall\"\r");
  EXPECT_EQ(client.channel().name(), "Main Hall");
  EXPECT_TRUE(Roster().empty());
  Event("1001 USER Bob 0010 [CHAT]");
  // The same channel again empties it again.
  Event("1007 CHANNEL \"Main Hall\"");
  EXPECT_EQ(client.channel().name(), "Main Hall");
  EXPECT_TRUE(Roster().empty());
  // A channel name is cut to 127 characters.
  Event("1007 CHANNEL \"" + std::string(200, 'c') + "\"");
  EXPECT_EQ(client.channel().name(), std::string(127, 'c'));
}

TEST_F(RosterTest, UniqueNameComesFromTheNameField) {
  Event("2010 NAME Robo#2 0010 \"Robo\"");
  EXPECT_EQ(client.channel().uniqueName(), "Robo#2");
  Event("2010 NAME Robo\r");
  EXPECT_EQ(client.channel().uniqueName(), "Robo");
}

TEST_F(EventsTest, AWhisperReachesOnTalkAsWhispered) {
  EXPECT_EQ(Event("1004 WHISPER Ann 0010 \"hello there\""), 1);
  EXPECT_EQ(client.calls, (Lines{"OnWhisper Ann|10|hello there",
                                 "OnTalk Ann|1|hello there"}));
}

TEST_F(EventsTest, BacklogMuteFollowsTheQueue) {
  struct Case {
    int waiting;
    int mutedBefore;
    int allowed;
    int mutedAfter;
  };
  const Case kCases[] = {
      {0, 0, 1, 0}, {5, 0, 1, 0}, {6, 0, 0, 1}, {9, 0, 0, 1},
      {6, 1, 0, 1}, {1, 1, 0, 1}, {0, 1, 1, 0},
  };
  for (const Case& c : kCases) {
    // Muted, or not, by a look at a queue past the limit, or an empty one.
    OutputScheduler& output = client.mutableOutput();
    output.StartConnection();
    if (c.mutedBefore) {
      testing::QueueLines(output, 6, platform.monotonic, "x\r\n");
    }
    output.BackedUp();
    output.StartConnection();
    testing::QueueLines(output, c.waiting, platform.monotonic, "x\r\n");
    std::string text = "hi";
    EXPECT_EQ(client.OnTalk("Ann", text, 0), c.allowed)
        << c.waiting << " waiting, muted " << c.mutedBefore;
    EXPECT_EQ((client.output().wasBackedUp() ? 1 : 0), c.mutedAfter)
        << c.waiting << " waiting, muted " << c.mutedBefore;
    EXPECT_EQ(client.output().Waiting(), c.waiting);
  }
}

TEST_F(EventsTest, BacklogMuteLastsUntilTheQueueHasDrained) {
  ConnectClient();
  // Book the clock full so that everything sent from here on waits.
  client.mutableOutput().SetPacingClock(platform.monotonic + 4);
  for (int i = 0; i < 6; ++i) client.Send("line %d\r\n", i);
  std::string text = "hi";
  EXPECT_EQ(client.OnTalk("Ann", text, 1), 0);
  // Five lines leave over the next ten seconds; one still waits.
  for (int second = 0; second < 10; ++second) {
    platform.Advance(1);
    client.FlushQueue();
  }
  ASSERT_EQ(client.output().Waiting(), 1);
  EXPECT_EQ(client.OnTalk("Ann", text, 1), 0);
  platform.Advance(2);
  client.FlushQueue();
  ASSERT_EQ(client.output().Waiting(), 0);
  EXPECT_EQ(client.OnTalk("Ann", text, 1), 1);
  EXPECT_EQ((client.output().wasBackedUp() ? 1 : 0), 0);
}

}  // namespace
}  // namespace vex
