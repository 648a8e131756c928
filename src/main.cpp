#include <csignal>
#include <cstdio>

#include "core/chat_bot.h"
#include "core/startup.h"
#include "moderation/command_table.h"
#include "platform/posix_platform.h"

namespace {

vex::PosixPlatform thePlatform;

}  // namespace

// The one bot of the process, built before main runs and destroyed when it
// returns.
vex::ChatBot theBot(thePlatform, vex::TheCommandTable());

int main() {
  // A write to a dead connection must be an error return, not a death.
  std::signal(SIGPIPE, SIG_IGN);
  if (auto status = vex::StartUp(theBot, thePlatform, stdout, stderr)) {
    return *status;
  }
  for (;;) theBot.RunConnectionCycle();
}
