#ifndef VEX_MODERATION_BAN_ARGUMENTS_H_
#define VEX_MODERATION_BAN_ARGUMENTS_H_

#include <string>

namespace vex {

// What "ban <name> [minutes] [reason...]" and "kick <name> [reason...]"
// ask for.
struct BanArguments {
  std::string target;
  int minutes = 0;     // 0: no time
  std::string reason;  // one line; empty when none was given
};

// The longest ban: a year.
inline constexpr int kMostBanMinutes = 525'600;

// Reads the arguments of ban (`timed`) or kick. A word after the name that
// begins like a number ("60", "-5", "1.5", "10m") is a time, and must be a
// whole number of minutes from 1 to kMostBanMinutes: false otherwise, and
// nobody is to be banned. Everything after the name and time is the reason.
bool ParseBanArguments(const char* arguments, bool timed, BanArguments* out);

}  // namespace vex

#endif  // VEX_MODERATION_BAN_ARGUMENTS_H_
