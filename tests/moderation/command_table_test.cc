#include "moderation/command_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "core/text.h"
#include "moderation/command_handlers.h"
#include "support/bot_fixture.h"

namespace vex {

namespace {

using ::vex::testing::BotTest;

TEST(NameHashTest, KnownValues) {
  struct Case {
    const char* name;
    uint32_t hash;
  };
  // The four spellings of kick share one hash because case is folded before hashing. The home slot
  // is the low seven bits: 0xB7 & 0x7F is 0x37, or 55.
  const Case kCases[] = {
      {"", 0x7FED7FED},          {"kick", 0x73AFEFB7},
      {"KICK", 0x73AFEFB7},      {"Kick", 0x73AFEFB7},
      {"kIcK", 0x73AFEFB7},      {"designate", 0x5D2C3437},
      {"DESIGNATE", 0x5D2C3437},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(NameHash(c.name), c.hash) << "'" << c.name << "'";
  }
  // 'kick' and 'designate' share home slot 55.
  EXPECT_EQ(NameHash("kick") & 0x7F, 55u);
  EXPECT_EQ(NameHash("designate") & 0x7F, 55u);
  EXPECT_EQ(NameHash("") & 0x7F, 109u);
}

// The two bytes of each pair differ by 0x20, the distance between an ASCII capital and its small
// letter, so a fold that changed that bit without checking for a letter would make them equal.
TEST(NameHashTest, FoldsOnlyAsciiLetters) {
  // '@' and '`' sit next to the letter ranges; they must not fold onto each
  // other, and bytes of 0x80 and above are hashed as they are.
  EXPECT_NE(NameHash("@"), NameHash("`"));
  EXPECT_NE(NameHash("["), NameHash("{"));
  EXPECT_NE(NameHash("\xC0"), NameHash("\xE0"));
  EXPECT_NE(NameHash("\xE9"), NameHash("\xC9"));
}

TEST(CommandTableTest, RegisterCommandsPlacesEveryCommand) {
  struct Expected {
    const char* name;
    int32_t minimumLevel;
    int slot;  // -1: its home slot
  };
  // help, status, seen and responses come after the nineteen, so that
  // none of them moves.
  const Expected kCommands[] = {
      {"validate", 0, -1},   {"say", 75, -1},        {"kick", 75, -1},
      {"ban", 75, -1},       {"unban", 75, -1},      {"shutup", 75, -1},
      {"chatter", 75, -1},   {"where", 75, -1},      {"join", 75, -1},
      {"ignore", 75, -1},    {"squelch", 75, -1},    {"unsquelch", 75, -1},
      {"designate", 75, 56}, {"useradd", 100, -1},   {"userlist", 100, -1},
      {"userdel", 100, -1},  {"shitadd", 75, -1},    {"shitlist", 100, 89},
      {"shitdel", 75, -1},   {"help", 0, -1},        {"status", 75, -1},
      {"seen", 0, -1},       {"bans", 75, -1},       {"responses", 100, -1},
  };
  CommandTable table;
  // A table that held something before is cleared first.
  table.Register(
      "stale", 0,
      [](CommandContext&, const std::string&, const char*) { return 1; });
  RegisterCommands(table);

  std::set<int> used;
  for (const Expected& command : kCommands) {
    const int home = static_cast<int>(NameHash(command.name) & 0x7F);
    const int slot = command.slot >= 0 ? command.slot : home;
    SCOPED_TRACE(command.name);
    EXPECT_EQ(table.Lookup(command.name), slot);
    EXPECT_STREQ(table.Slot(slot).name, command.name);
    EXPECT_EQ(table.Slot(slot).minimumLevel, command.minimumLevel);
    EXPECT_NE(table.Slot(slot).handler, nullptr);
    used.insert(slot);
  }
  EXPECT_EQ(used.size(), std::size(kCommands));
  int occupied = 0;
  for (int s = 0; s < CommandTable::kSlots; ++s) {
    if (table.Slot(s).handler != nullptr) ++occupied;
  }
  EXPECT_EQ(occupied, static_cast<int>(std::size(kCommands)));
  EXPECT_EQ(table.Lookup("stale"), -1);

  // The two overflowing commands were pushed out by these.
  EXPECT_STREQ(table.Slot(55).name, "kick");
  EXPECT_STREQ(table.Slot(88).name, "where");

  // Two pairs of commands share a handler; all others have their own.
  auto handler = [&](const char* name) {
    return table.Slot(table.Lookup(name)).handler;
  };
  EXPECT_EQ(handler("ignore"), handler("squelch"));
  EXPECT_EQ(handler("userdel"), handler("shitdel"));
  std::set<CommandHandler> distinct;
  for (const Expected& command : kCommands)
    distinct.insert(handler(command.name));
  EXPECT_EQ(distinct.size(), std::size(kCommands) - 2);
}

TEST(CommandTableTest, ProbeWrapsFromLastSlotToFirst) {
  // Two names whose home is the last slot: the second goes to slot 0.
  std::string first;
  std::string second;
  for (int i = 0; second.empty(); ++i) {
    std::string name = "w" + std::to_string(i);
    if ((NameHash(name.c_str()) & 0x7F) != 127) continue;
    (first.empty() ? first : second) = name;
  }
  auto handler = [](CommandContext&, const std::string&, const char*) {
    return 1;
  };
  CommandTable table;
  table.Register(first.c_str(), 0, handler);
  table.Register(second.c_str(), 0, handler);
  EXPECT_EQ(table.Lookup(first.c_str()), 127);
  EXPECT_EQ(table.Lookup(second.c_str()), 0);
}

TEST(CommandTableTest, NameRegisteredTwiceFillsTwoSlots) {
  auto one = [](CommandContext&, const std::string&, const char*) { return 1; };
  auto two = [](CommandContext&, const std::string&, const char*) { return 2; };
  CommandTable table;
  table.Register("twice", 0, one);
  table.Register("TWICE", 0, two);
  const int home = static_cast<int>(NameHash("twice") & 0x7F);
  EXPECT_EQ(table.Slot(home).handler, +one);
  EXPECT_EQ(table.Slot((home + 1) & 0x7F).handler, +two);
  EXPECT_EQ(table.Lookup("twice"), home);
}

// Words that no registered name can equal are turned away before the table
// is searched; that must never turn away a name that is registered, in any
// case, nor keep a name after the table is cleared.
TEST(CommandTableTest, LookupTurnsAwayOnlyWordsThatNameNoCommand) {
  auto handler = [](CommandContext&, const std::string&, const char*) {
    return 1;
  };
  CommandTable table;
  table.Register("kick", 0, handler);
  table.Register("k", 0, handler);
  table.Register("", 0, handler);
  table.Register("@home", 0, handler);
  struct Case {
    const char* word;
    bool found;
  };
  const Case kCases[] = {
      {"kick", true},   {"KICK", true},
      {"Kick", true},   {"k", true},
      {"K", true},      {"", true},
      {"@home", true},  {"`home", false},
      {"kic", false},   {"kicks", false},
      {"lick", false},  {"Kk", false},
      {"[home", false}, {"kick kick kick kick kick kick kick", false},
  };
  for (const Case& c : kCases) {
    const int slot = table.Lookup(c.word);
    EXPECT_EQ(slot >= 0, c.found) << "'" << c.word << "'";
    if (slot >= 0) {
      EXPECT_TRUE(EqualFoldingAscii(table.Slot(slot).name, c.word));
    }
  }
  table.Clear();
  EXPECT_EQ(table.Lookup("kick"), -1);
  table.Register("kick", 0, handler);
  EXPECT_GE(table.Lookup("KICK"), 0);
  EXPECT_EQ(table.Lookup("k"), -1);
}

struct FirstWordCase {
  const char* source;
  // Counts one more than the longest word that fits: with 4, at most three characters are taken.
  size_t capacity;
  const char* word;
  size_t restOffset;  // where the rest begins in `source`
};

// White space after the word is skipped even when the word fills the capacity, so "abc def" at 4
// leaves "def" (offset 4). A word that is cut leaves its own tail, so "abcd" leaves "d" (offset
// 3).
TEST(FirstWordTest, Table) {
  const FirstWordCase kCases[] = {
      {"abcdef ghi", 4, "abc", 3},      // cut: the rest is the remainder
      {"abc def", 4, "abc", 4},         // fits exactly
      {"abcd", 4, "abc", 3},            // cut at the end of the text
      {"  kick bob", 20, "", 2},        // leading white space: empty word
      {"kick", 20, "kick", 4},          // nothing follows: the end
      {"kick   bob  ", 20, "kick", 7},  // trailing white space kept
      {"kick \t\r\n\v\fbob", 20, "kick", 10},
      {"kick   ", 20, "kick", 7},
      {"", 20, "", 0},
      {"x", 2, "x", 1},
      {"xy", 2, "x", 1},
      {"a\xA0z b", 20, "a\xA0z", 4},  // 0xA0 is no separator
      {"caf\xC3\xA9 ok", 20, "caf\xC3\xA9", 6},
  };
  for (const FirstWordCase& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << "'" << c.source << "' capacity " << c.capacity);
    // Filled beforehand so that the rows expecting an empty word prove that it was written.
    std::string word = "untouched";
    const char* rest = FirstWord(c.source, &word, c.capacity);
    EXPECT_EQ(word, c.word);
    // Compares addresses, not text: the rest must point into the source itself.
    EXPECT_EQ(rest, c.source + c.restOffset);
  }
}

// With no room for even one character the answer is a null pointer, which callers can tell from an
// empty word.
TEST(FirstWordTest, CapacityOneOrLessWritesNothing) {
  const char* source = "kick bob";
  for (size_t capacity : {size_t{0}, size_t{1}}) {
    std::string word = "untouched";
    EXPECT_EQ(FirstWord(source, &word, capacity), nullptr);
    EXPECT_EQ(word, "untouched");
  }
}

TEST(IsBlankTest, Table) {
  struct Case {
    const char* text;
    int blank;
  };
  // Only the six ASCII white space characters count. 0x85 and 0xA0 are spaces in some character
  // sets but not here, and neither is the control byte 0x1F.
  const Case kCases[] = {
      {"", 1},       {" ", 1},    {"\t", 1},   {"\r\n", 1}, {" \t\r\n", 1},
      {"\v\f", 1},   {" a ", 0},  {"a", 0},    {"  .", 0},  {"\x80", 0},
      {" \xA0 ", 0}, {"\x85", 0}, {"\x1F", 0},
  };
  // A null pointer counts as blank, just like empty text.
  EXPECT_EQ(IsBlank(static_cast<const char*>(nullptr)), 1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(IsBlank(c.text), c.blank);
    EXPECT_EQ(IsBlank(std::string_view(c.text)), c.blank);
  }
}

// What the recording handler was last given.
struct Call {
  int count = 0;
  std::string speaker;
  std::string arguments;
};
// Kept at file level because a handler is a plain function pointer and cannot carry state of its
// own.
Call lastCall;
int handlerResult = 1;

int Record(CommandContext&, const std::string& speaker, const char* arguments) {
  ++lastCall.count;
  lastCall.speaker = speaker;
  lastCall.arguments = arguments;
  return handlerResult;
}

class CommandRunTest : public BotTest {
 protected:
  CommandRunTest() {
    lastCall = Call();
    handlerResult = 1;
    table.Register("probe", 75, Record);
    // Exactly nineteen letters, the longest word that Run looks up.
    table.Register("abcdefghijklmnopqrs", 0, Record);
    table.Register("broken", 0, Record);
  }

  CommandTable table;
};

TEST_F(CommandRunTest, LooksTheWordUpIgnoringCase) {
  for (const char* word : {"probe", "PROBE", "PrObE"}) {
    // Reset for each spelling, so that a count of 1 means this call reached the handler.
    lastCall = Call();
    EXPECT_EQ(table.Run(bot, "Ann", 75, (std::string(word) + " a  b ").c_str()),
              1)
        << word;
    EXPECT_EQ(lastCall.count, 1);
    EXPECT_EQ(lastCall.speaker, "Ann");
    // Only the white space right after the command word is dropped; inner and trailing spaces
    // reach the handler.
    EXPECT_EQ(lastCall.arguments, "a  b ");
  }
}

TEST_F(CommandRunTest, LevelMustReachTheMinimum) {
  EXPECT_EQ(table.Run(bot, "Ann", 74, "probe x"), 0);
  // A negative level must stay below the minimum, which it would not if compared as unsigned.
  EXPECT_EQ(table.Run(bot, "Ann", -75, "probe x"), 0);
  EXPECT_EQ(lastCall.count, 0);
  EXPECT_EQ(table.Run(bot, "Ann", 75, "probe x"), 1);
  EXPECT_EQ(table.Run(bot, "Ann", 1000, "probe x"), 1);
  EXPECT_EQ(lastCall.count, 2);
}

TEST_F(CommandRunTest, LongWordIsLookedUpByItsFirstNineteenLetters) {
  ASSERT_GE(table.Lookup("abcdefghijklmnopqrs"), 0);
  EXPECT_EQ(table.Run(bot, "Ann", 0, "ABCDEFGHIJKLMNOPQRSTUVWXY now"), 1);
  // The cut falls after S, the nineteenth letter, and the remaining letters become the start of
  // the arguments although no space parts them.
  EXPECT_EQ(lastCall.arguments, "TUVWXY now");
  EXPECT_EQ(table.Run(bot, "Ann", 0, "abcdefghijklmnopqrs"), 1);
  EXPECT_EQ(lastCall.arguments, "");
  EXPECT_EQ(lastCall.count, 2);
  // Shorter than the command: no command.
  EXPECT_EQ(table.Run(bot, "Ann", 0, "abcdefghijklmnopqr"), 0);
  EXPECT_EQ(lastCall.count, 2);
}

TEST_F(CommandRunTest, RegisteredNameKeepsNineteenCharacters) {
  CommandTable longNames;
  longNames.Register("abcdefghijklmnopqrstuvwxy", 0, Record);
  int occupied = -1;
  // Scans for the filled slot instead of calling Lookup, since the stored name is shortened while
  // the slot comes from the hash of the full one.
  for (int s = 0; s < CommandTable::kSlots; ++s) {
    if (longNames.Slot(s).handler != nullptr) occupied = s;
  }
  ASSERT_GE(occupied, 0);
  EXPECT_STREQ(longNames.Slot(occupied).name, "abcdefghijklmnopqrs");
  // It sits where the whole name hashes to.
  EXPECT_EQ(static_cast<uint32_t>(occupied),
            NameHash("abcdefghijklmnopqrstuvwxy") & 0x7F);
}

TEST_F(CommandRunTest, UnknownAndEmptyWordsRunNothing) {
  // The level of 1000 rules out a refusal for lack of privilege. Leading white space makes the
  // first word empty, and no empty name is registered.
  for (const char* text : {"", " probe x", "probes x", "prob x", "\tprobe"}) {
    EXPECT_EQ(table.Run(bot, "Ann", 1000, text), 0)
        << ::testing::PrintToString(std::string(text));
  }
  EXPECT_EQ(lastCall.count, 0);
}

TEST_F(CommandRunTest, HandlerThatDeclinesMakesRunFail) {
  handlerResult = 0;
  // Run gives 0 both when nothing ran and when the handler declined; only the call count tells
  // them apart.
  EXPECT_EQ(table.Run(bot, "Ann", 0, "broken"), 0);
  EXPECT_EQ(lastCall.count, 1);
}

TEST_F(CommandRunTest, ValidateNeedsLevelZeroNotBelow) {
  CommandTable real;
  RegisterCommands(real);
  Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
  bot.mutableSeenList().Add("Ann", 0, 50);
  EXPECT_EQ(real.Run(bot, "Ann", -1, "validate Secret"), 0);
  EXPECT_EQ(bot.seenList().IsValidated("Ann"), 0);
  EXPECT_EQ(real.Run(bot, "Ann", 0, "validate Secret"), 1);
  EXPECT_EQ(bot.seenList().IsValidated("Ann"), 1);
}

}  // namespace

}  // namespace vex
