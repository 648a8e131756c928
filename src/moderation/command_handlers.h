#ifndef VEX_MODERATION_COMMAND_HANDLERS_H_
#define VEX_MODERATION_COMMAND_HANDLERS_H_

#include "moderation/command_table.h"

namespace vex {

// Clears `table` and registers the nineteen whispered commands, then help,
// status, seen and responses.
void RegisterCommands(CommandTable& table);

}  // namespace vex

#endif  // VEX_MODERATION_COMMAND_HANDLERS_H_
