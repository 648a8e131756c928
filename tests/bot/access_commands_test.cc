// The bot's operations on its access list: validation by the access
// password, adding and removing patterns, and whispering the list.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "support/bot_fixture.h"

namespace vex {

namespace {

using ::vex::testing::BotTest;

class AccessCommandsTest : public BotTest {
 protected:
  // Copies the list into name and level pairs so that one comparison checks names, levels and
  // order together. Entries() yields the newest entry first, so expected lists are written in that
  // order.
  std::vector<std::pair<std::string, int>> Access() const {
    std::vector<std::pair<std::string, int>> entries;
    for (const UserEntry& entry : bot.accessList().Entries()) {
      entries.emplace_back(entry.name, entry.level);
    }
    return entries;
  }
};

TEST_F(AccessCommandsTest, ValidateUserComparesThePasswordExactly) {
  struct Case {
    const char* configured;
    const char* given;
    int accepted;
  };
  // An empty configured password admits nobody, not even with an empty try, and blanks count. The
  // last row differs from the one before in a single byte, 0xE4 against 0xC4, a pair that case
  // folding in Latin-1 would make equal.
  const Case kCases[] = {
      {"Secret", "Secret", 1},
      {"Secret", "secret", 0},
      {"Secret", "SECRET", 0},
      {"Secret", "Secret ", 0},
      {"Secret", " Secret", 0},
      {"Secret", "Secre", 0},
      {"Secret", "Secrets", 0},
      {"Secret", "", 0},
      {"", "", 0},
      {"", "anything", 0},
      {"p\xE4ss", "p\xE4ss", 1},
      {"p\xE4ss", "p\xC4ss", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "configured '" << c.configured
                                      << "' given '" << c.given << "'");
    // A refused try leaves an earlier mark in place, so the mark has to go with the list:
    // otherwise Ann, validated by the first row, would still read as validated in the second.
    bot.mutableSeenList().Clear();
    bot.mutableSeenList().Add("Ann", 0, 50);
    Configure(
        [&](Settings& settings) { settings.accessPassword = c.configured; });
    EXPECT_EQ(bot.ValidateUser("Ann", c.given), c.accepted);
    EXPECT_EQ(bot.seenList().IsValidated("Ann"), c.accepted);
  }
}

TEST_F(AccessCommandsTest, ValidateUserMarksOnlyTheSpeaker) {
  Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
  bot.mutableSeenList().Add("Ann", 0, 50);
  bot.mutableSeenList().Add("Bob", 0, 50);
  // The speaker's name is matched without regard to case, so "ann" marks the entry listed as Ann.
  EXPECT_EQ(bot.ValidateUser("ann", "Secret"), 1);
  EXPECT_EQ(bot.seenList().IsValidated("Ann"), 1);
  EXPECT_EQ(bot.seenList().IsValidated("Bob"), 0);
  // A refused second try does not take the mark away.
  EXPECT_EQ(bot.ValidateUser("Ann", "wrong"), 0);
  EXPECT_EQ(bot.seenList().IsValidated("Ann"), 1);
}

TEST_F(AccessCommandsTest, AddAccessKeepsAListedPattern) {
  EXPECT_EQ(bot.AddAccess("bob", 0, 10), 1);
  // Adding a listed pattern still returns 1, but neither its level nor its place changes: bob
  // stays at 10, behind the newer b*.
  EXPECT_EQ(bot.AddAccess("BOB", 0, 90), 1);
  EXPECT_EQ(bot.AddAccess("b*", 0, 20), 1);
  EXPECT_EQ(Access(), (std::vector<std::pair<std::string, int>>{{"b*", 20},
                                                                {"bob", 10}}));
  // The newest matching pattern decides.
  EXPECT_EQ(bot.accessList().LevelOf("bob"), 20);
  // No pattern matches zed, which leaves the level of unlisted names, 50.
  EXPECT_EQ(bot.accessList().LevelOf("zed"), 50);
}

TEST_F(AccessCommandsTest, RemoveAccessNeedsTheExactPattern) {
  struct Case {
    const char* removed;
    int result;
    std::vector<std::pair<std::string, int>> left;
  };
  // RemoveAccess compares patterns as text, ignoring case, and does not expand them: "bo*" fits
  // bob but removes nothing, and "*" takes only its own entry.
  const std::vector<Case> kCases = {
      {"BOB", 1, {{"b*", 10}, {"*", 5}}},
      {"b*", 1, {{"bob", 20}, {"*", 5}}},
      {"B*", 1, {{"bob", 20}, {"*", 5}}},
      {"bo*", 0, {{"bob", 20}, {"b*", 10}, {"*", 5}}},
      {"b", 0, {{"bob", 20}, {"b*", 10}, {"*", 5}}},
      {"bobby", 0, {{"bob", 20}, {"b*", 10}, {"*", 5}}},
      {"", 0, {{"bob", 20}, {"b*", 10}, {"*", 5}}},
      {"*", 1, {{"bob", 20}, {"b*", 10}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.removed);
    bot.mutableAccessList().Clear();
    bot.AddAccess("*", 0, 5);
    bot.AddAccess("b*", 0, 10);
    bot.AddAccess("bob", 0, 20);
    EXPECT_EQ(bot.RemoveAccess(c.removed), c.result);
    EXPECT_EQ(Access(), c.left);
  }
}

TEST_F(AccessCommandsTest, ListAccessWhispersEntriesUpToTheLimitNewestFirst) {
  ConnectBot();
  struct Case {
    int32_t limit;
    const char* lines;
  };
  const Case kCases[] = {
      {100,
       "/w Ann access List:\r\n/w Ann new 100\r\n/w Ann mid 50\r\n"
       "/w Ann zero 0\r\n/w Ann neg -1\r\n/w Ann End of Access List.\r\n"},
      {0,
       "/w Ann access List:\r\n/w Ann zero 0\r\n/w Ann neg -1\r\n"
       "/w Ann End of Access List.\r\n"},
      {-2, "/w Ann access List:\r\n/w Ann End of Access List.\r\n"},
  };
  // high, at 101, lies above the largest limit and appears in no row. Limit 0 still lets -1
  // through, as the limit is only an upper bound.
  bot.AddAccess("neg", 0, -1);
  bot.AddAccess("zero", 0, 0);
  bot.AddAccess("mid", 0, 50);
  bot.AddAccess("high", 0, 101);
  bot.AddAccess("new", 0, 100);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.limit);
    DrainQueue();
    // Output() keeps growing from row to row, so only what follows this length belongs to the
    // listing under test.
    const size_t before = Output().size();
    bot.ListAccess("Ann", c.limit);
    EXPECT_EQ(Output().substr(before), c.lines);
  }
}

TEST_F(AccessCommandsTest, ALongListStopsAtALimitAndCountsTheRest) {
  ConnectBot();
  for (int i = 0; i < 100; ++i) bot.AddAccess(Format("user%d", i), 0, 10);
  bot.AddAccess("high", 0, 101);
  bot.AddAccess("shit", 0, 0);
  DrainQueue();
  const size_t before = Output().size();
  bot.ListAccess("Ann", 100);
  std::string expected = "/w Ann access List:\r\n/w Ann shit 0\r\n";
  // Of the 101 entries within the limit 30 are shown: shit, then user99 down to user71. The 71
  // counted are user0 to user70; high is above the limit and is left out of the count.
  for (int i = 99; i > 70; --i) expected += Format("/w Ann user%d 10\r\n", i);
  expected += "/w Ann 71 more entries not shown.\r\n";
  expected += "/w Ann End of Access List.\r\n";
  EXPECT_EQ(Output().substr(before), expected);
}

TEST_F(AccessCommandsTest, ListAccessOfAnEmptyList) {
  ConnectBot();
  bot.ListAccess("Ann", 100);
  EXPECT_EQ(Output(), "/w Ann access List:\r\n/w Ann End of Access List.\r\n");
}

}  // namespace

}  // namespace vex
