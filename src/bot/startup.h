#ifndef VEX_BOT_STARTUP_H_
#define VEX_BOT_STARTUP_H_

#include <cstdio>
#include <optional>

#include "bot/chat_bot.h"
#include "core/instance_lock.h"
#include "platform/platform.h"

namespace vex {

// The process's start-up in the working directory: the socket library, the
// lock "Vex.lock" that keeps a second bot out of the directory, the log
// "Vex.log" and the bot's set-up from "Vex.cfg". Returns the exit status
// when start-up failed (with one line on `err`), or nothing when the bot
// may run; `lock` must then be kept for as long as the bot runs.
std::optional<int> StartUp(ChatBot& bot, Platform& platform, InstanceLock& lock,
                           std::FILE* out, std::FILE* err);

}  // namespace vex

#endif  // VEX_BOT_STARTUP_H_
