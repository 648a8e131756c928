#ifndef VEX_CORE_STARTUP_H_
#define VEX_CORE_STARTUP_H_

#include <cstdio>
#include <optional>

#include "core/chat_bot.h"
#include "platform/platform.h"

namespace vex {

// The process's start-up: the socket library, the log "Vex.log" and the
// bot's set-up from "Vex.cfg" in the working directory. Returns the exit
// status when start-up failed, or nothing when the bot may run.
std::optional<int> StartUp(ChatBot& bot, Platform& platform, std::FILE* out,
                           std::FILE* err);

}  // namespace vex

#endif  // VEX_CORE_STARTUP_H_
