// A whispered line through the command dispatch and the talk pipeline.
//
// The input is a series of whispers cut at LF. The first byte of each picks
// the speaker (low three bits) and how many seconds pass before it (next two
// bits); the rest is the whispered text, at most 255 bytes as the event
// parser leaves it. The bot starts in its channel with operator rights or
// without (first byte of the input), Owner (100) and Op (75) validated.
//
// Properties: the bot writes only well-formed single lines; a speaker who is
// not validated at level 75 or more never changes the access list; the
// bot's own user list file, when a command saved it, loads as the list in
// memory, and so does its ban file as the bans in memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "fuzz_support.h"
#include "moderation/ban_book.h"
#include "users/user_list_file.h"

namespace {

using Entries = std::vector<std::pair<std::string, int32_t>>;

// A saved list drops what a load could never give back: an empty pattern
// or one with a space or a tab in it.
bool Loadable(const std::string& name) {
  return !name.empty() && name.find_first_of(" \t\r\n") == std::string::npos;
}

struct BanFields {
  std::string name, requester, reason;
  int64_t bannedAt, until;
  bool operator==(const BanFields&) const = default;
};

std::vector<BanFields> BansOf(const vex::BanBook& book) {
  std::vector<BanFields> bans;
  for (const vex::BanBook::Ban& ban : book.bans()) {
    bans.push_back(
        {ban.name, ban.requester, ban.reason, ban.bannedAt, ban.until});
  }
  return bans;
}

Entries EntriesOf(const vex::UserList& list, bool loadableOnly) {
  Entries entries;
  for (const vex::UserEntry& entry : list.Entries()) {
    if (!loadableOnly || Loadable(entry.name)) {
      entries.emplace_back(entry.name, entry.level);
    }
  }
  return entries;
}

constexpr const char* kSpeakers[8] = {
    "Owner",    // validated, 100
    "Op",       // validated, 75
    "Ann",      // in the channel, never validated
    "xlamerx",  // shitlisted
    "Robo",     // the bot's own name
    "Friend",   // listed at 60, not validated until he says so
    "Boss",     // listed at 100, validated only when he says so
    "OWNER",    // Owner's name in other letters
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::fuzz;
  ScratchDir();
  if (size == 0) return 0;
  FuzzBot fuzzBot;
  vex::fuzz::FuzzableBot& bot = fuzzBot.bot;
  const bool withOps = (data[0] & 1) != 0;
  std::string channel = "1007 CHANNEL \"Main\"";
  bot.DispatchEvent(channel.c_str());
  const std::string self =
      vex::Format("1001 USER Robo %04x [CHAT]", withOps ? 0x12 : 0x10);
  bot.DispatchEvent(self.c_str());
  for (const char* name : {"Ann", "Owner", "Op", "Friend"}) {
    bot.DispatchEvent(vex::Format("1001 USER %s 0010 [CHAT]", name).c_str());
  }
  for (const char* name : {"Owner", "Op"}) {
    bot.mutableSeenList().Add(name, 0x10, 50);
    bot.mutableSeenList().SetValidated(name);
  }
  fuzzBot.platform.Advance(10);

  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const std::string& whisper : SplitLines(input)) {
    if (whisper.empty()) continue;
    const auto selector = static_cast<unsigned char>(whisper[0]);
    const std::string speaker = kSpeakers[selector & 7];
    fuzzBot.platform.Advance((selector >> 3) & 3);
    std::string text = whisper.substr(1, 255);
    // The parser's text ends at a NUL.
    text.resize(std::char_traits<char>::length(text.c_str()));

    const int32_t level = bot.seenList().IsValidated(speaker)
                              ? bot.accessList().LevelOf(speaker)
                              : 0;
    const Entries before = EntriesOf(bot.accessList(), false);
    bot.OnWhisper(speaker, 0x10, text);
    if (level < 75) {
      VEX_FUZZ_CHECK(EntriesOf(bot.accessList(), false) == before,
                     speaker + ": " + whisper);
    }
    bot.FlushQueue();
    bot.OnIdle();
  }
  fuzzBot.CheckInvariants();

  // When a command saved the list, the file holds it.
  vex::UserList reloaded(fuzzBot.platform);
  if (vex::LoadUserList(reloaded, bot.settings().userListPath, nullptr,
                        nullptr) == 1) {
    VEX_FUZZ_CHECK(
        EntriesOf(reloaded, true) == EntriesOf(bot.accessList(), true), input);
    std::remove(bot.settings().userListPath.c_str());
  }
  // When a ban was kept, the ban file gives back every ban as it is held.
  const std::string banPath =
      vex::BanBook::PathBeside(bot.settings().userListPath);
  vex::BanBook bans;
  std::FILE* banFile = std::fopen(banPath.c_str(), "rb");
  if (banFile != nullptr) {
    std::fclose(banFile);
    std::string failure;
    VEX_FUZZ_CHECK(bans.Load(banPath, nullptr, &failure), failure);
    VEX_FUZZ_CHECK(BansOf(bans) == BansOf(bot.banBook()), input);
    std::remove(banPath.c_str());
  }
  return 0;
}
