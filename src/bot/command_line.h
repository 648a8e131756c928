#ifndef VEX_BOT_COMMAND_LINE_H_
#define VEX_BOT_COMMAND_LINE_H_

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace vex {

// What the command line asks of the process.
struct Invocation {
  enum class Mode { kRun, kCheck, kHelp, kVersion, kUsageError } mode;
  // The argument that made a usage error.
  std::string unexpected;
};

// No argument runs the bot; --check, --help or --version alone do what they
// say; anything else is a usage error.
Invocation ParseCommandLine(int argc, const char* const* argv);

// Carries out every mode but kRun: the help and the version on `out` (exit
// status 0), the usage on `err` after a usage error (2), or the check of
// the working directory's files on `out` (0 when it has nothing to report,
// else 1).
int RunOption(const Invocation& invocation, Platform& platform, std::FILE* out,
              std::FILE* err);

}  // namespace vex

#endif  // VEX_BOT_COMMAND_LINE_H_
