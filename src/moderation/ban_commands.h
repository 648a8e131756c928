#ifndef VEX_MODERATION_BAN_COMMANDS_H_
#define VEX_MODERATION_BAN_COMMANDS_H_

#include <string>

namespace vex {

class CommandContext;

// kick <name> [reason...]: the reason goes to the server with the kick.
int Kick(CommandContext& bot, const std::string& speaker,
         const char* arguments);
// ban <name> [minutes] [reason...]: the ban goes in the ban book, and one
// with a time is lifted when it is up.
int Ban(CommandContext& bot, const std::string& speaker, const char* arguments);
// unban <name>: lifts a ban, and strikes it from the ban book.
int Unban(CommandContext& bot, const std::string& speaker,
          const char* arguments);
// bans: the bans of the book, newest first, at most kMostListedBans.
int ListBans(CommandContext& bot, const std::string& speaker,
             const char* arguments);

inline constexpr int kMostListedBans = 30;

}  // namespace vex

#endif  // VEX_MODERATION_BAN_COMMANDS_H_
