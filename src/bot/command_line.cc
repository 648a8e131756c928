/*
 * Sorts the process's arguments into one mode, then acts on that mode in a second step.
 * ParseCommandLine only looks at the arguments; RunOption does the printing or hands over to
 * RunCheck, whose result becomes the exit status. The mode that runs the bot has to be taken by
 * the caller before RunOption.
 */
#include "bot/command_line.h"

#include <cstring>

#include "bot/config_check.h"
#include "core/version.h"

namespace vex {

namespace {

constexpr char kUsage[] =
    "Usage: vex [--check | --help | --version]\n"
    "Runs the channel bot in the current directory, which holds Vex.cfg,\n"
    "the user list it names, the ban file VexB.lst beside it, Vex.log and\n"
    "Vex.lock.\n"
    "  --check    check Vex.cfg, the user list, the ban file and the answers\n"
    "             file without connecting or writing anything; exit 0 when\n"
    "             there is nothing to report\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "SIGHUP reopens Vex.log and reloads Vex.cfg, the user list and the\n"
    "answers file; SIGTERM and SIGINT stop the bot.\n";

}  // namespace

Invocation ParseCommandLine(int argc, const char* const* argv) {
  using Mode = Invocation::Mode;
  if (argc <= 1) return {Mode::kRun, {}};
  // Options cannot be combined: "--check --help" is refused although each is valid alone, and the
  // second argument is the one named in the error.
  if (argc > 2) return {Mode::kUsageError, argv[2]};
  const char* argument = argv[1];
  if (std::strcmp(argument, "--check") == 0) return {Mode::kCheck, {}};
  if (std::strcmp(argument, "--help") == 0) return {Mode::kHelp, {}};
  if (std::strcmp(argument, "--version") == 0) return {Mode::kVersion, {}};
  return {Mode::kUsageError, argument};
}

int RunOption(const Invocation& invocation, Platform& platform, std::FILE* out,
              std::FILE* err) {
  switch (invocation.mode) {
    case Invocation::Mode::kCheck:
      return RunCheck(platform, out);
    case Invocation::Mode::kHelp:
      std::fputs(kUsage, out);
      return 0;
    case Invocation::Mode::kVersion:
      std::fprintf(out, "vex %s\n", VersionText());
      return 0;
    // kRun must not get here: it would be reported as an unexpected empty argument, with status 2.
    case Invocation::Mode::kRun:
    case Invocation::Mode::kUsageError:
      break;
  }
  std::fprintf(err, "vex: unexpected argument \"%s\"\n%s",
               invocation.unexpected.c_str(), kUsage);
  return 2;
}

}  // namespace vex
