#include "moderation/help_commands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "core/version.h"
#include "moderation/command_context.h"
#include "moderation/command_table.h"
#include "moderation/seen_answer.h"
#include "users/channel.h"
#include "users/seen_list.h"

namespace vex {

namespace {

// Help puts the level between usage and purpose and adds the final period, so purpose is written
// without one.
struct CommandHelp {
  const char* name;
  const char* usage;
  const char* purpose;
};

// In the order the commands are registered, which is the order help lists
// them in.
constexpr CommandHelp kCommandHelp[] = {
    {"validate", "validate <password>",
     "proves you know the access password; your level counts from then on"},
    {"say", "say <text>",
     "the bot says the text; a text that begins with / is a server command "
     "and needs level 100"},
    {"kick", "kick <name> [reason]",
     "kicks a user below your level out of the channel, telling the "
     "channel why; needs operator rights"},
    {"ban", "ban <name> [minutes] [reason]",
     "bans a user below your level, for 1 to 525600 minutes if given, "
     "telling the channel why; needs operator rights"},
    {"unban", "unban <name>",
     "lifts a ban, and strikes it from the bans; needs operator rights"},
    {"shutup", "shutup", "stops the small talk"},
    {"chatter", "chatter", "resumes the small talk"},
    {"where", "where", "names the channel the bot is in"},
    {"join", "join <channel>",
     "moves the bot to the channel and makes it home until a restart"},
    {"ignore", "ignore <name>",
     "has the server ignore a user below your level"},
    {"squelch", "squelch <name>", "the same as ignore"},
    {"unsquelch", "unsquelch <name>", "undoes ignore"},
    {"designate", "designate <name>",
     "names the heir to the bot's operator rights; needs operator rights"},
    {"useradd", "useradd <name> <level>",
     "adds a name pattern at a level below yours; to change a listed "
     "name's level, userdel it first"},
    {"userlist", "userlist", "lists the entries up to level 100"},
    {"userdel", "userdel <name>", "removes an entry below your level"},
    {"shitadd", "shitadd <name>",
     "adds a name pattern at level 0: banned on sight"},
    {"shitlist", "shitlist", "lists the entries of level 0 and below"},
    {"shitdel", "shitdel <name>", "removes an entry below your level"},
    {"help", "help [command]",
     "lists your commands, or tells what one of them does"},
    {"status", "status",
     "the bot's version, uptime, channel and the number of users seen"},
    {"seen", "seen <name>",
     "tells when the bot last saw a user, and what he was doing"},
    {"bans", "bans",
     "lists the bans made by command, newest first, with who asked, when, "
     "for how long and why"},
    {"responses", "responses <text>",
     "tells which line of the owner's answers file would answer the text"},
};

// Ignores letter case, as the command table does. The result points into the constant array and
// stays valid; it is null for an unknown word.
const CommandHelp* HelpFor(std::string_view command) {
  for (const CommandHelp& help : kCommandHelp) {
    if (EqualFoldingAscii(command, help.name)) return &help;
  }
  return nullptr;
}

// Days are not capped, the other parts wrap: 93784 seconds give "1d 02:03:04".
std::string Uptime(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  return Format("%lldd %02lld:%02lld:%02lld",
                static_cast<long long>(seconds / 86400),
                static_cast<long long>(seconds / 3600 % 24),
                static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60));
}

}  // namespace

std::string_view CommandUsage(std::string_view command) {
  const CommandHelp* help = HelpFor(command);
  return help != nullptr ? help->usage : "";
}

void WhisperWords(CommandContext& bot, const std::string& speaker,
                  std::string_view text) {
  const std::string line = "/w " + speaker + " " + std::string(text);
  if (line.size() <= bot.LongestText(line)) {
    bot.Send("%s\r\n", line.c_str());
    return;
  }
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  bot.WhisperWrapped(speaker, words);
}

int ReplyInsufficientPrivilege(CommandContext& bot,
                               const std::string& speaker) {
  bot.Send("/w %s Insufficient privilege.\r\n", speaker.c_str());
  return 1;
}

int ReplyUsage(CommandContext& bot, const std::string& speaker,
               std::string_view command) {
  WhisperWords(
      bot, speaker,
      Format("Usage: %.*s", static_cast<int>(CommandUsage(command).size()),
             CommandUsage(command).data()));
  return 1;
}

int Help(CommandContext& bot, const std::string& speaker,
         const char* arguments) {
  // Open to anybody: from a user who has not validated, help is answered
  // only where small talk would be, so asking for it cannot flood the
  // bot's output and crowd out the masters' answers.
  if (!bot.seenList().IsValidated(speaker) && !bot.MayAnswerAsTalk(speaker)) {
    return 1;
  }
  std::string topic;
  FirstWord(arguments, &topic, kMaxNameLength + 1);
  const int32_t level = bot.WhisperLevel(speaker);
  if (topic.empty()) {
    std::vector<std::string_view> open;
    open.reserve(std::size(kCommandHelp));
    for (const CommandHelp& help : kCommandHelp) {
      const int slot = bot.commands().Lookup(help.name);
      if (slot >= 0 && bot.commands().Slot(slot).minimumLevel <= level) {
        open.emplace_back(help.name);
      }
    }
    const std::string head =
        bot.seenList().IsValidated(speaker)
            ? Format("Your commands at level %d:", level)
            : std::string("Your commands until you validate:");
    std::vector<std::string_view> pieces;
    pieces.reserve(open.size() + 2);
    pieces.emplace_back(head);
    pieces.insert(pieces.end(), open.begin(), open.end());
    pieces.emplace_back("- \"help <command>\" tells more.");
    bot.WhisperWrapped(speaker, pieces);
    return 1;
  }
  const CommandHelp* help = HelpFor(topic);
  const int slot = help != nullptr ? bot.commands().Lookup(help->name) : -1;
  if (slot < 0) {
    WhisperWords(bot, speaker,
                 Format("There is no command %s; whisper help for yours.",
                        topic.c_str()));
    return 1;
  }
  WhisperWords(bot, speaker,
               Format("%s (level %d): %s.", help->usage,
                      bot.commands().Slot(slot).minimumLevel, help->purpose));
  return 1;
}

int Seen(CommandContext& bot, const std::string& speaker,
         const char* arguments) {
  // Open to anybody, and so gated as help is.
  if (!bot.seenList().IsValidated(speaker) && !bot.MayAnswerAsTalk(speaker)) {
    return 1;
  }
  std::string name;
  FirstWord(arguments, &name, kMaxNameLength + 1);
  if (name.empty()) return ReplyUsage(bot, speaker, "seen");
  const UserEntry* entry = bot.seenList().Find(name);
  const bool here = bot.channel().roster().Find(name) != nullptr;
  // The name as the bot knows it, in its letter case.
  const std::string& known = entry != nullptr ? entry->name : name;
  const Sighting what = entry != nullptr ? entry->sighting : Sighting::kNone;
  const int64_t ago = entry != nullptr ? bot.Now() - entry->sightedAt : 0;
  const std::string channel =
      entry != nullptr ? bot.seenList().ChannelOf(*entry) : std::string();
  WhisperWords(bot, speaker, SeenAnswer(known, here, what, ago, channel));
  return 1;
}

int Status(CommandContext& bot, const std::string& speaker, const char*) {
  const int64_t up = bot.Uptime();
  const std::string& channel = bot.channel().name();
  const std::string where =
      channel.empty() ? std::string("in no channel") : "in channel " + channel;
  WhisperWords(
      bot, speaker,
      Format("Vex %s, up %s, %s, %d users seen.", VersionText(),
             Uptime(up).c_str(), where.c_str(), bot.seenList().Count()));
  return 1;
}

}  // namespace vex
