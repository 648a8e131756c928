// A validated speaker's useradd, userdel, shitadd and shitdel on an access
// list made from the input, through the bot's whisper path.
//
// The input is read a byte at a time (0 once it runs out):
//  - the number of entries (0 to 6), then for each a length (1 to 5), that
//    many pattern characters (a b A * ? % \ ~) and a level (-1 0 20 50 74
//    75 99 100 101 200);
//  - the speaker: a name of 1 to 4 characters (a b A), his level and how
//    many of the entries are older than his own; he validates with the
//    access password;
//  - 1 to 3 commands: which one, then its name (for a deletion, often the
//    text of a listed entry; otherwise a pattern as above) and, for
//    useradd, a level.
//
// Property: after each command no name stands at the speaker's level or
// above that stood below it, and no name that stood at it or above stands
// below it, tried for every name of 1 to 4 characters over a b A * and the
// speaker's own; and a refused command changes nothing.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "fuzz_support.h"

namespace {

constexpr char kPatternCharacters[] = {'a', 'b', 'A', '*', '?', '%', '\\', '~'};
constexpr char kNameCharacters[] = {'a', 'b', 'A', '*'};
constexpr int32_t kLevels[] = {-1, 0, 20, 50, 74, 75, 99, 100, 101, 200};
constexpr const char* kCommands[] = {"useradd", "userdel", "shitadd",
                                     "shitdel"};
constexpr size_t kMostEntries = 6;
constexpr size_t kLongestPattern = 5;
constexpr size_t kLongestName = 4;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }
  size_t Below(size_t bound) { return Next() % bound; }
  int32_t Level() { return kLevels[Below(std::size(kLevels))]; }
  std::string Pattern() {
    std::string pattern(1 + Below(kLongestPattern), ' ');
    for (char& c : pattern) c = kPatternCharacters[Below(8)];
    return pattern;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Every name of 1 to kLongestName characters over kNameCharacters.
std::vector<std::string> AllNames() {
  std::vector<std::string> names;
  std::vector<std::string> shorter = {""};
  for (size_t length = 1; length <= kLongestName; ++length) {
    std::vector<std::string> longer;
    for (const std::string& stem : shorter) {
      for (char c : kNameCharacters) longer.push_back(stem + c);
    }
    names.insert(names.end(), longer.begin(), longer.end());
    shorter = std::move(longer);
  }
  return names;
}

std::vector<int32_t> LevelsOf(const vex::UserList& list,
                              const std::vector<std::string>& names) {
  std::vector<int32_t> levels;
  levels.reserve(names.size());
  for (const std::string& name : names) levels.push_back(list.LevelOf(name));
  return levels;
}

using Entries = std::vector<std::pair<std::string, int32_t>>;

Entries EntriesOf(const vex::UserList& list) {
  Entries entries;
  for (const vex::UserEntry& entry : list.Entries()) {
    entries.emplace_back(entry.name, entry.level);
  }
  return entries;
}

std::string Describe(const Entries& entries) {
  std::string text = "list (newest first):";
  for (const auto& [pattern, level] : entries) {
    text += vex::Format(" %s %d;", pattern.c_str(), level);
  }
  return text;
}

// Everything the bot has sent or queued on its connection.
std::string Output(vex::fuzz::FuzzBot& fuzzBot) {
  std::string all = fuzzBot.connection->sent;
  for (const vex::WaitingLine* line : fuzzBot.bot.output().InOrder()) {
    all += line->bytes;
  }
  return all;
}

size_t Refusals(const std::string& output) {
  size_t count = 0;
  for (size_t at = output.find("Insufficient privilege.");
       at != std::string::npos;
       at = output.find("Insufficient privilege.", at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::fuzz;
  ScratchDir();
  static const std::vector<std::string> kNames = AllNames();
  Input input(data, size);
  FuzzBot fuzzBot;
  vex::fuzz::FuzzableBot& bot = fuzzBot.bot;
  bot.mutableAccessList().Clear();

  Entries listed;  // oldest first
  const size_t count = input.Below(kMostEntries + 1);
  for (size_t i = 0; i < count; ++i) {
    std::string pattern = input.Pattern();
    listed.emplace_back(std::move(pattern), input.Level());
  }
  std::string speaker(1 + input.Below(kLongestName), ' ');
  for (char& c : speaker) c = kNameCharacters[input.Below(3)];
  const int32_t speakerLevel = input.Level();
  const size_t olderThanSpeaker = input.Below(count + 1);
  for (size_t i = 0; i <= count; ++i) {
    if (i == olderThanSpeaker) bot.AddAccess(speaker, 0, speakerLevel);
    if (i < count) bot.AddAccess(listed[i].first, 0, listed[i].second);
  }

  std::string validate = "validate pw";
  bot.OnWhisper(speaker, 0x10, validate);
  VEX_FUZZ_CHECK(bot.seenList().IsValidated(speaker) == 1, speaker);
  std::vector<std::string> names = kNames;
  names.push_back(speaker);

  const size_t commands = 1 + input.Below(3);
  for (size_t i = 0; i < commands; ++i) {
    const size_t which = input.Below(std::size(kCommands));
    const Entries before = EntriesOf(bot.accessList());
    std::string name;
    const unsigned pick = input.Next();
    if ((which == 1 || which == 3) && (pick & 1) != 0 && !before.empty()) {
      name = before[(pick >> 1) % before.size()].first;
    } else {
      name = input.Pattern();
    }
    std::string text = vex::Format("%s %s", kCommands[which], name.c_str());
    if (which == 0) text += vex::Format(" %d", input.Level());

    const int32_t mine = bot.WhisperLevel(speaker);
    const std::vector<int32_t> levels = LevelsOf(bot.accessList(), names);
    const size_t refusals = Refusals(Output(fuzzBot));
    fuzzBot.platform.Advance(5);
    std::string whispered = text;
    bot.OnWhisper(speaker, 0x10, whispered);
    const std::string what =
        vex::Format("%s at %d: '%s'; %s", speaker.c_str(), mine, text.c_str(),
                    Describe(before).c_str());
    if (Refusals(Output(fuzzBot)) > refusals) {
      VEX_FUZZ_CHECK(EntriesOf(bot.accessList()) == before, what);
    }
    const std::vector<int32_t> after = LevelsOf(bot.accessList(), names);
    for (size_t n = 0; n < names.size(); ++n) {
      VEX_FUZZ_CHECK(
          (levels[n] < mine) == (after[n] < mine),
          vex::Format("%s went from %d to %d after %s", names[n].c_str(),
                      levels[n], after[n], what.c_str()));
    }
    bot.FlushQueue();
  }
  fuzzBot.CheckInvariants();
  return 0;
}
