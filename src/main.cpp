#include <sys/prctl.h>

#include <csignal>
#include <cstdio>

#include "bot/chat_bot.h"
#include "bot/command_line.h"
#include "bot/startup.h"
#include "core/instance_lock.h"
#include "moderation/command_table.h"
#include "platform/posix_platform.h"

namespace {

vex::PosixPlatform thePlatform;

}  // namespace

// The one bot of the process, built before main runs and destroyed when it
// returns.
vex::ChatBot theBot(thePlatform, vex::TheCommandTable());

int main(int argc, char** argv) {
  // The process holds the account and access passwords: no core dump and
  // no other process of the same user may read its memory.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const vex::Invocation invocation = vex::ParseCommandLine(argc, argv);
  if (invocation.mode != vex::Invocation::Mode::kRun) {
    return vex::RunOption(invocation, thePlatform, stdout, stderr);
  }
  // A write to a dead connection must be an error return, not a death.
  std::signal(SIGPIPE, SIG_IGN);
  vex::PosixPlatform::CatchSignals();
  vex::InstanceLock lock;
  if (auto status = vex::StartUp(theBot, thePlatform, lock, stdout, stderr)) {
    return *status;
  }
  while (!theBot.ServiceSignals()) theBot.RunConnectionCycle();
  return 0;
}
