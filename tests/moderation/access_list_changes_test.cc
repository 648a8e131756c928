// Changes to the access list never move a name across the level of the
// user who makes them: judged by the names an entry decides, not by the text
// typed.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;
using ::vex::testing::ReadFile;

using Entries = std::vector<std::pair<std::string, int>>;  // oldest first

const char kRefused[] = "Insufficient privilege.";

// One table row: the list to set up, the whisper, the reply and the list that should remain.
// `before` is added in order, so a later row entry is newer, and the newest entry matching a name
// decides its level. With {"Staff*", 100} and then {"StaffIntern", 20}, StaffIntern stands at 20
// and would rise to 100 if his own entry went.
struct Case {
  const char* note;
  Entries before;       // the speaker's own entry among them
  const char* speaker;  // validated
  const char* command;
  const char* answer;  // after "/w <speaker> "
  // Emptiness is the marker for a refusal, so a row cannot ask for a list that ends up empty. None
  // needs to, as the speaker's own entry stays in each.
  Entries after;       // empty: as before, and nothing saved
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.note << ": " << c.speaker << " '" << c.command << "'";
}

class AccessListChangeTest : public BotTest,
                             public ::testing::WithParamInterface<Case> {
 protected:
  // The password has to be set before the test body whispers "validate Secret". The channel starts
  // with no other users, so the whisper itself introduces the speaker.
  AccessListChangeTest() {
    Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
    ConnectBot();
    EnterChannel({});
  }

  // Returns only what this one whisper caused: time passes and the queue drains first, and the
  // first NewOutput() throws away what was sent until then. Without that, the exact comparisons
  // would also see earlier replies.
  std::string Whisper(const std::string& speaker, const std::string& text) {
    platform.Advance(30);
    DrainQueue();
    NewOutput();
    Event(Format("1004 WHISPER %s 0010 \"%s\"", speaker.c_str(), text.c_str()));
    DrainQueue();
    return NewOutput();
  }

  Entries Listed() const {
    Entries oldest;
    for (const UserEntry& entry : bot.accessList().Entries()) {
      // The bot lists its newest entry first; inserting at the front turns that round, so the
      // result compares directly with `before` and `after`.
      oldest.emplace(oldest.begin(), entry.name, entry.level);
    }
    return oldest;
  }

  // The user list file as the bot writes it.
  std::string Saved(const Entries& oldest) const {
    // The header names the configured path, so the expected text depends on the settings. Entries
    // follow oldest first, the order that gives each its old precedence when the file is read from
    // top to bottom.
    std::string file = ";\r\n; " + bot.settings().userListPath +
                       " ~ User Access list.\r\n;\r\n";
    for (const auto& [pattern, level] : oldest) {
      file += Format("%s %d\r\n", pattern.c_str(), level);
    }
    return file;
  }
};

TEST_P(AccessListChangeTest, AnswersAndLeavesTheList) {
  const Case& c = GetParam();
  for (const auto& [pattern, level] : c.before) {
    // These entries go straight into the list, without a command and without a save. That is why a
    // file with any content after a refusal would mean the refused change was saved.
    bot.AddAccess(pattern, 0, level);
  }
  // Stops the test if validation fails, since the reply to the command would then say nothing
  // about the level rules.
  ASSERT_EQ(Whisper(c.speaker, "validate Secret"),
            Format("/w %s Authentication Accepted.\r\n", c.speaker));
  EXPECT_EQ(Whisper(c.speaker, c.command),
            Format("/w %s %s\r\n", c.speaker, c.answer));
  if (c.after.empty()) {
    EXPECT_EQ(Listed(), c.before);
    // A refusal must leave the disk alone too, not just the list in memory.
    EXPECT_EQ(ReadFile(bot.settings().userListPath), "");
  } else {
    EXPECT_EQ(Listed(), c.after);
    EXPECT_EQ(ReadFile(bot.settings().userListPath), Saved(c.after));
  }
}

// A deletion is judged by the names that would fall to older entries. "A*b" at 100 and "*c*" at 10
// share acb, which would go from 10 to 100, so Mod at 75 is refused. "x\\*" is x\* once compiled
// and matches the literal name x*, which "x?" matches too. Deleting "*b" is allowed: ab is decided
// by its own newer entry, and the older "X*" gives only 20. For additions equality is already too
// much: 100 by a 100 is refused, 99 is accepted.
const Case kCases[] = {
    // Deletions whose names would fall back to an entry at or above the
    // speaker.
    {"an operator makes a master",
     {{"Staff*", 100}, {"StaffIntern", 20}, {"Mod", 75}},
     "Mod",
     "shitdel StaffIntern",
     kRefused,
     {}},
    {"a master lifts a name above his own",
     {{"Root*", 200}, {"RootBoy", 20}, {"Boss", 100}},
     "Boss",
     "userdel RootBoy",
     kRefused,
     {}},
    {"the fallback is the speaker's own level",
     {{"Staff*", 75}, {"StaffIntern", 20}, {"Mod", 75}},
     "Mod",
     "shitdel StaffIntern",
     kRefused,
     {}},
    {"patterns that share a name",
     {{"A*b", 100}, {"*c*", 10}, {"Mod", 75}},
     "Mod",
     "shitdel *c*",
     kRefused,
     {}},
    {"a quoted star names what the fallback matches",
     {{"x?", 100}, {"x\\*", 20}, {"Mod", 75}},
     "Mod",
     "shitdel x\\*",
     kRefused,
     {}},
    // Deletions whose older overlaps all stay below the speaker.
    {"a shitlist pattern under the owner",
     {{"*", 20}, {"*lamer*", 0}, {"Owner", 100}},
     "Owner",
     "userdel *lamer*",
     "Deleted *lamer*",
     {{"*", 20}, {"Owner", 100}}},
    {"the fallback stays below the operator",
     {{"Staff*", 50}, {"StaffIntern", 20}, {"Mod", 75}},
     "Mod",
     "shitdel StaffIntern",
     "Deleted StaffIntern",
     {{"Staff*", 50}, {"Mod", 75}}},
    {"only older entries are fallbacks",
     {{"X*", 20}, {"*b", 10}, {"ab", 100}, {"Mod", 75}},
     "Mod",
     "shitdel *b",
     "Deleted *b",
     {{"X*", 20}, {"ab", 100}, {"Mod", 75}}},
    {"patterns that share no name",
     {{"A*", 100}, {"B*", 10}, {"Mod", 75}},
     "Mod",
     "shitdel B*",
     "Deleted B*",
     {{"A*", 100}, {"Mod", 75}}},
    {"nothing older matches: the unlisted level",
     {{"Stray", 20}, {"Mod", 75}},
     "Mod",
     "shitdel stray",
     "Deleted stray",
     {{"Mod", 75}}},
    // Adding at the speaker's own level makes an equal.
    {"a master makes a master",
     {{"Boss", 100}},
     "Boss",
     "useradd Puppet 100",
     kRefused,
     {}},
    {"a master adds below himself",
     {{"Boss", 100}},
     "Boss",
     "useradd Puppet 99",
     "Added Puppet, Level 99",
     {{"Boss", 100}, {"Puppet", 99}}},
    {"above 100 the same holds",
     {{"Root", 200}},
     "Root",
     "useradd Boss 200",
     kRefused,
     {}},
    {"a lord makes a master",
     {{"Root", 200}},
     "Root",
     "useradd Boss 100",
     "Added Boss, Level 100",
     {{"Root", 200}, {"Boss", 100}}},
};

// Each row runs as its own test with a fresh fixture, so no list or file carries over from one row
// to the next.
INSTANTIATE_TEST_SUITE_P(EveryChange, AccessListChangeTest,
                         ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace vex
