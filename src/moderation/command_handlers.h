#ifndef VEX_MODERATION_COMMAND_HANDLERS_H_
#define VEX_MODERATION_COMMAND_HANDLERS_H_

#include <string>

#include "moderation/command_table.h"

namespace vex {

class CommandContext;

// Clears `table` and registers the nineteen whispered commands, then help,
// status, seen, bans and responses.
void RegisterCommands(CommandTable& table);

// The answer to a command above the speaker's level when refusals are
// told: "/w Ann You need level 100 for useradd.", said to a user who has
// not validated only where small talk would be. Returns 1, as a handler
// does: the whisper is answered, and is no talk.
int TellLevelNeeded(CommandContext& bot, const std::string& speaker,
                    const CommandSlot& command);

}  // namespace vex

#endif  // VEX_MODERATION_COMMAND_HANDLERS_H_
