#include "moderation/ban_commands.h"

#include <string>
#include <utility>

#include "core/format.h"
#include "core/text.h"
#include "moderation/ban_arguments.h"
#include "moderation/ban_book.h"
#include "moderation/command_context.h"
#include "moderation/help_commands.h"
#include "moderation/seen_answer.h"
#include "users/access_list.h"

namespace vex {

namespace {

int NoOperatorRights(CommandContext& bot, const std::string& speaker) {
  bot.Send("/w %s I dont have op .\r\n", speaker.c_str());
  return 1;
}

// "/kick Bob calm down": the reason is cut where the server would cut the
// line, so that what the book keeps is what the channel saw.
std::string WithReason(CommandContext& bot, const char* command,
                       const BanArguments& arguments, std::string* reason) {
  std::string line = Format("%s %s", command, arguments.target.c_str());
  *reason = arguments.reason;
  if (reason->empty()) return line;
  const size_t longest = bot.LongestText(line + " " + *reason);
  const size_t room = longest > line.size() + 1 ? longest - line.size() - 1 : 0;
  if (reason->size() > room) {
    reason->resize(room);
    *reason = std::string(WithoutTrailingWhiteSpace(*reason));
  }
  if (!reason->empty()) line += " " + *reason;
  return line;
}

// kick and ban: the operator test comes before the target is read.
bool MayRemove(CommandContext& bot, const std::string& speaker,
               const BanArguments& arguments) {
  if (IsBlank(arguments.target)) return false;
  if (!bot.accessList().OutranksTarget(speaker, arguments.target)) {
    ReplyInsufficientPrivilege(bot, speaker);
    return false;
  }
  return true;
}

// "for 55 minutes more", "until unbanned", "due now".
std::string TimeLeft(const BanBook::Ban& ban, int64_t now) {
  if (ban.until == 0) return "until unbanned";
  if (ban.until <= now) return "to be lifted now";
  return "for " + AgoText(ban.until - now) + " more";
}

}  // namespace

int Kick(CommandContext& bot, const std::string& speaker,
         const char* arguments) {
  if (!bot.HasOperatorRights()) return NoOperatorRights(bot, speaker);
  BanArguments kick;
  ParseBanArguments(arguments, false, &kick);
  if (!MayRemove(bot, speaker, kick)) return 1;
  std::string reason;
  bot.Send("%s\r\n", WithReason(bot, "/kick", kick, &reason).c_str());
  bot.TrackRequest(speaker);
  return 1;
}

int Ban(CommandContext& bot, const std::string& speaker,
        const char* arguments) {
  if (!bot.HasOperatorRights()) return NoOperatorRights(bot, speaker);
  BanArguments ban;
  // A time that is no whole number of minutes within a year bans nobody.
  if (!ParseBanArguments(arguments, true, &ban)) {
    return ReplyUsage(bot, speaker, "ban");
  }
  if (!MayRemove(bot, speaker, ban)) return 1;
  std::string reason;
  bot.Send("%s\r\n", WithReason(bot, "/ban", ban, &reason).c_str());
  const int64_t now = bot.WallNow();
  const int64_t until = ban.minutes > 0 ? now + int64_t{ban.minutes} * 60 : 0;
  if (!bot.KeepsBans()) {
    bot.TrackRequest(speaker);
    if (until != 0) {
      bot.Send(
          "/w %s The ban file could not be read at start-up, so I cannot lift "
          "the ban of %s on time; unban him yourself.\r\n",
          speaker.c_str(), ban.target.c_str());
    }
    return 1;
  }
  // The server's error, if any, reaches him instead of the claim.
  bot.TrackRequest(
      speaker, until == 0
                   ? std::string()
                   : Format("/w %s %s is banned for %s.\r\n", speaker.c_str(),
                            ban.target.c_str(), AgoText(until - now).c_str()));
  bot.RecordBan({ban.target, speaker, now, until, reason}, speaker);
  return 1;
}

int Unban(CommandContext& bot, const std::string& speaker,
          const char* arguments) {
  if (!bot.HasOperatorRights()) return NoOperatorRights(bot, speaker);
  std::string target;
  FirstWord(arguments, &target, kMaxNameLength + 1);
  if (IsBlank(target)) return 1;
  bot.Send("/unban %s\r\n", target.c_str());
  bot.TrackRequest(speaker);
  if (bot.KeepsBans() && bot.banBook().Find(target) != nullptr) {
    bot.ForgetBan(target, speaker);
  }
  return 1;
}

int ListBans(CommandContext& bot, const std::string& speaker, const char*) {
  if (!bot.KeepsBans()) {
    bot.Send(
        "/w %s The ban file could not be read at start-up; I keep no "
        "bans.\r\n",
        speaker.c_str());
    return 1;
  }
  const BanBook& book = bot.banBook();
  if (book.empty()) {
    bot.Send("/w %s I hold no bans made by command.\r\n", speaker.c_str());
    return 1;
  }
  bot.Send("/w %s Bans, newest first:\r\n", speaker.c_str());
  const int64_t now = bot.WallNow();
  int listed = 0;
  for (const BanBook::Ban& ban : book.bans()) {
    if (listed == kMostListedBans) break;
    std::string text =
        Format("%s, by %s %s ago, %s", ban.name.c_str(), ban.requester.c_str(),
               AgoText(now - ban.bannedAt).c_str(), TimeLeft(ban, now).c_str());
    if (!ban.reason.empty()) text += ": " + ban.reason;
    WhisperWords(bot, speaker, text);
    ++listed;
  }
  // As with userlist, a long list is counted rather than sent.
  const size_t leftOut = book.bans().size() - static_cast<size_t>(listed);
  if (leftOut > 0) {
    bot.Send("/w %s %zu more bans not shown.\r\n", speaker.c_str(), leftOut);
  }
  bot.Send("/w %s End of the ban list.\r\n", speaker.c_str());
  return 1;
}

}  // namespace vex
