#include "moderation/command_handlers.h"

#include <string>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "moderation/ban_commands.h"
#include "moderation/command_context.h"
#include "moderation/help_commands.h"
#include "moderation/responses_command.h"
#include "moderation/validation_guard.h"
#include "users/access_list.h"
#include "users/channel.h"
#include "users/seen_list.h"

namespace vex {

namespace {

// Word arguments are names, passwords and levels: at most 127 characters.
constexpr size_t kWordCapacity = 128;

std::string WordOf(const char* arguments, const char** rest = nullptr) {
  std::string word;
  const char* after = FirstWord(arguments, &word, kWordCapacity);
  if (rest != nullptr) *rest = after;
  return word;
}

// A text that is sent as a line of its own must stay one line.
std::string OneLine(const char* arguments) {
  std::string text(arguments);
  StripLineBreaks(text);
  return text;
}

int Validate(CommandContext& bot, const std::string& speaker,
             const char* arguments) {
  // A name that keeps guessing is refused unread for a while, and the guard
  // decides which refusals the log shows, so guessing floods neither the
  // password nor the log.
  const int64_t now = bot.Now();
  // Anyone can make new names, so those share a few guesses a minute; a
  // listed operator keeps a lock-out of his own, so that a guessing flood
  // cannot shut the operators out.
  const bool vouched = bot.accessList().IsListedOperator(speaker);
  std::vector<std::string> notes;
  bool examined = false;
  bool accepted = false;
  bool lockedOut = false;
  // A refusal unread is answered only when the guard logs it: a few a
  // minute, however many names flood it.
  bool shown = false;
  if (bot.validationGuard().MayExamine(speaker, vouched, now, &notes, &shown)) {
    examined = true;
    accepted = bot.ValidateUser(speaker, WordOf(arguments)) != 0;
    lockedOut =
        bot.validationGuard().Record(speaker, vouched, accepted, now, &notes);
  }
  for (const std::string& note : notes) bot.Log("%s", note.c_str());
  if (accepted) {
    // An operator's answer goes with his commands, ahead of the answers to
    // the many who may know the password; so it never comes after the
    // command he gives next.
    const bool toOperator =
        bot.accessList().LevelOf(speaker) >= AccessList::kOperatorLevel;
    const CommandContext::Answer answer(
        bot, toOperator ? LineClass::kCommand : LineClass::kUnvalidated);
    bot.Send("/w %s Authentication Accepted.\r\n", speaker.c_str());
  } else if (bot.TellsRefusals()) {
    // Never a word about the password but that it was wrong; the guard
    // examines few wrong ones, so these answers are as few. A name locked
    // out, or refused for the guessing of others, hears only that it must
    // wait.
    if (examined && !lockedOut) {
      bot.Send("/w %s Wrong password.\r\n", speaker.c_str());
    } else if (examined || shown) {
      bot.Send("/w %s Too many wrong passwords; try again later.\r\n",
               speaker.c_str());
    }
  }
  return 1;
}

// A line the bot says may be a server command, carried out with the bot's
// rights: only masters may give those.
constexpr int32_t kServerCommandLevel = 100;

int Say(CommandContext& bot, const std::string& speaker,
        const char* arguments) {
  const std::string text = OneLine(arguments);
  const bool command = !text.empty() && text[0] == '/';
  if (command && bot.accessList().LevelOf(speaker) < kServerCommandLevel) {
    return ReplyInsufficientPrivilege(bot, speaker);
  }
  bot.Send("%s\r\n", text.c_str());
  if (command) bot.TrackRequest(speaker);
  // The server would cut it without a word.
  const size_t longest = bot.LongestText(text);
  if (text.size() > longest) {
    bot.Send(
        "/w %s The server takes at most %zu characters a line; the rest "
        "was cut.\r\n",
        speaker.c_str(), longest);
  }
  return 1;
}

int Shutup(CommandContext& bot, const std::string& speaker, const char*) {
  bot.SetChatter(0);
  bot.Send("/w %s HeY?.. Why cant i talk to people?\n", speaker.c_str());
  return 1;
}

int Chatter(CommandContext& bot, const std::string& speaker, const char*) {
  bot.SetChatter(1);
  bot.Send("/w %s Permission to speak freely, Sir?.\n", speaker.c_str());
  return 1;
}

int Where(CommandContext& bot, const std::string& speaker, const char*) {
  bot.Send("/w %s I am in channel %s\r\n", speaker.c_str(),
           bot.channel().name().c_str());
  return 1;
}

int Join(CommandContext& bot, const std::string& speaker,
         const char* arguments) {
  const std::string channelName = OneLine(arguments);
  if (IsBlank(channelName)) return 1;
  bot.Send("/join %s\r\n", channelName.c_str());
  bot.TrackRequest(speaker);
  // The channel becomes the home channel once the server has put the bot
  // there: a refused join must not leave a home the bot can never reach.
  bot.ExpectJoin(channelName, speaker);
  return 1;
}

int Ignore(CommandContext& bot, const std::string& speaker,
           const char* arguments) {
  const std::string target = WordOf(arguments);
  if (IsBlank(target)) return 1;
  if (!bot.accessList().OutranksTarget(speaker, target)) {
    return ReplyInsufficientPrivilege(bot, speaker);
  }
  bot.Send("/ignore %s\r\n", target.c_str());
  bot.TrackRequest(speaker, Format("/w %s %s ignored.\r\n", speaker.c_str(),
                                   target.c_str()));
  return 1;
}

int Unsquelch(CommandContext& bot, const std::string& speaker,
              const char* arguments) {
  const std::string target = WordOf(arguments);
  if (IsBlank(target)) return 1;
  bot.Send("/unsquelch %s\r\n", target.c_str());
  bot.TrackRequest(speaker, Format("/w %s %s unignored.\r\n", speaker.c_str(),
                                   target.c_str()));
  return 1;
}

int Designate(CommandContext& bot, const std::string& speaker,
              const char* arguments) {
  if (!bot.HasOperatorRights()) {
    bot.Send("/w %s I dont have op .\r\n", speaker.c_str());
    return 1;
  }
  const std::string target = WordOf(arguments);
  if (IsBlank(target)) return 1;
  if (bot.channel().roster().Find(target) != nullptr) {
    bot.Send("/designate %s\r\n", target.c_str());
    bot.TrackRequest(speaker, Format("/w %s %s Is now my designated heir.\r\n",
                                     speaker.c_str(), target.c_str()));
  } else {
    bot.Send("/w %s I don't see %s in the channel.\r\n", speaker.c_str(),
             target.c_str());
  }
  return 1;
}

// A name already listed keeps its level: say so, rather than claim a
// change that did not happen.
bool AnswerIfListed(CommandContext& bot, const std::string& speaker,
                    const std::string& name) {
  const UserEntry* entry = bot.accessList().Find(name);
  if (entry == nullptr) return false;
  bot.Send("/w %s %s is already listed at level %d.\r\n", speaker.c_str(),
           entry->name.c_str(), entry->level);
  return true;
}

int UserAdd(CommandContext& bot, const std::string& speaker,
            const char* arguments) {
  const char* rest = nullptr;
  const std::string name = WordOf(arguments, &rest);
  const std::string levelWord = WordOf(rest);
  int32_t level = 0;
  // A forgotten or mistyped level once read as 0 and shitlisted the name.
  if (name.empty() || !ParseWholeNumber(levelWord, &level)) {
    return ReplyUsage(bot, speaker, "useradd");
  }
  // The rules are judged against what the file holds now.
  bot.ReadAccessListIfChanged();
  // Refused first: the answer about a listed name tells its level.
  if (!bot.accessList().MayAdd(speaker, name, level)) {
    return ReplyInsufficientPrivilege(bot, speaker);
  }
  if (AnswerIfListed(bot, speaker, name)) return 1;
  bot.AddAccess(name, 0, level);
  bot.Send("/w %s Added %s, Level %d\r\n", speaker.c_str(), name.c_str(),
           level);
  bot.SaveAccessList(speaker);
  return 1;
}

int ListUsers(CommandContext& bot, const std::string& speaker, const char*) {
  bot.ListAccess(speaker, 100);
  return 1;
}

int ListShitlisted(CommandContext& bot, const std::string& speaker,
                   const char*) {
  bot.ListAccess(speaker, 0);
  return 1;
}

// userdel and shitdel: nobody deletes an entry at or above his own level,
// nor one whose names would then stand at or above it.
int Delete(CommandContext& bot, const std::string& speaker,
           const char* arguments) {
  const std::string target = WordOf(arguments);
  bot.ReadAccessListIfChanged();
  if (!bot.accessList().MayDelete(speaker, target)) {
    return ReplyInsufficientPrivilege(bot, speaker);
  }
  if (bot.RemoveAccess(target)) {
    bot.Send("/w %s Deleted %s\r\n", speaker.c_str(), target.c_str());
    bot.SaveAccessList(speaker);
  } else {
    bot.Send("/w %s cannot delete %s\r\n", speaker.c_str(), target.c_str());
  }
  return 1;
}

int ShitAdd(CommandContext& bot, const std::string& speaker,
            const char* arguments) {
  const std::string target = WordOf(arguments);
  // An empty pattern names nobody, and would vanish at the next load.
  if (target.empty()) return ReplyUsage(bot, speaker, "shitadd");
  bot.ReadAccessListIfChanged();
  if (!bot.accessList().MayAdd(speaker, target, 0)) {
    return ReplyInsufficientPrivilege(bot, speaker);
  }
  if (AnswerIfListed(bot, speaker, target)) return 1;
  bot.AddAccess(target, 0, 0);
  bot.SaveAccessList(speaker);
  bot.Send("/w %s %s Shitlisted.\r\n", speaker.c_str(), target.c_str());
  return 1;
}

}  // namespace

void RegisterCommands(CommandTable& table) {
  table.Clear();
  table.Register("validate", 0, Validate);
  table.Register("say", 75, Say);
  table.Register("kick", 75, Kick);
  table.Register("ban", 75, Ban);
  table.Register("unban", 75, Unban);
  table.Register("shutup", 75, Shutup);
  table.Register("chatter", 75, Chatter);
  table.Register("where", 75, Where);
  table.Register("join", 75, Join);
  table.Register("ignore", 75, Ignore);
  table.Register("squelch", 75, Ignore);
  table.Register("unsquelch", 75, Unsquelch);
  table.Register("designate", 75, Designate);
  table.Register("useradd", 100, UserAdd);
  table.Register("userlist", 100, ListUsers);
  table.Register("userdel", 100, Delete);
  table.Register("shitadd", 75, ShitAdd);
  table.Register("shitlist", 100, ListShitlisted);
  table.Register("shitdel", 75, Delete);
  // After the nineteen, so that each of them keeps its slot.
  table.Register("help", 0, Help);
  table.Register("status", 75, Status);
  table.Register("seen", 0, Seen);
  table.Register("bans", 75, ListBans);
  table.Register("responses", 100, Responses);
}

int TellLevelNeeded(CommandContext& bot, const std::string& speaker,
                    const CommandSlot& command) {
  const bool validated = bot.seenList().IsValidated(speaker);
  // Anybody can whisper a command word, from as many names as he likes: to
  // a user who has not validated, the refusal is said only where small
  // talk would be, so that it floods no more than talk. Where the gates
  // say no, nothing is said, as talk would say nothing.
  if (!validated && !bot.MayAnswerAsTalk(speaker)) return 1;
  const CommandContext::Answer answer(
      bot, validated ? LineClass::kCommand : LineClass::kUnvalidated);
  // A listed user who has not validated yet has his level once he does.
  const bool levelWaits =
      !validated && bot.accessList().LevelOf(speaker) >= command.minimumLevel;
  bot.Send("/w %s You need level %d for %s%s.\r\n", speaker.c_str(),
           command.minimumLevel, command.name,
           levelWaits ? "; validate first" : "");
  return 1;
}

}  // namespace vex
