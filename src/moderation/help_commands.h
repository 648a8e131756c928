#ifndef VEX_MODERATION_HELP_COMMANDS_H_
#define VEX_MODERATION_HELP_COMMANDS_H_

#include <string>
#include <string_view>

#include "moderation/command_table.h"

namespace vex {

class CommandContext;

// How a command is given ("useradd <name> <level>"); empty for a word that
// names no command.
std::string_view CommandUsage(std::string_view command);

// Whispers `speaker` how the command is given: "Usage: useradd <name>
// <level>". Returns 1, as a handler does.
int ReplyUsage(CommandContext& bot, const std::string& speaker,
               std::string_view command);

// "/w Ann Insufficient privilege." Returns 1, as a handler does.
int ReplyInsufficientPrivilege(CommandContext& bot, const std::string& speaker);

// Whispers `text`, wrapped at its blanks when it is too long for one line,
// so that no word of it is lost to the longest line.
void WhisperWords(CommandContext& bot, const std::string& speaker,
                  std::string_view text);

// help: the commands open at the speaker's level, or what one of them does.
int Help(CommandContext& bot, const std::string& speaker,
         const char* arguments);
// status: the version, the uptime, the channel and the users seen.
int Status(CommandContext& bot, const std::string& speaker,
           const char* arguments);
// seen <name>: when the bot last saw the user and what he was doing, or
// that he is here now; gated for users who have not validated as help is.
int Seen(CommandContext& bot, const std::string& speaker,
         const char* arguments);

}  // namespace vex

#endif  // VEX_MODERATION_HELP_COMMANDS_H_
