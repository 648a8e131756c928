/*
 * Checks how vex reads its command line and what its options print. ParseCommandLine turns the
 * arguments into an Invocation, a mode and the argument that did not fit, and RunOption acts on
 * it, writing to the two streams it is given and returning the exit status. The first test looks
 * at the parsing alone; the second takes both steps through RunVex and compares the captured text.
 */
#include "bot/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/version.h"
#include "support/fake_platform.h"

namespace vex {
namespace {

using Mode = Invocation::Mode;

struct Outputs {
  int status;
  std::string out;
  std::string err;
};

// Puts the program name in front, as argv[0] is not an option. The memory streams are closed
// before their buffers are read, since only a flush or close brings pointer and size up to date;
// the buffers are then freed here.
Outputs RunVex(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "vex");
  const Invocation invocation =
      ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
  char* outData = nullptr;
  char* errData = nullptr;
  size_t outSize = 0;
  size_t errSize = 0;
  std::FILE* out = open_memstream(&outData, &outSize);
  std::FILE* err = open_memstream(&errData, &errSize);
  ::vex::testing::FakePlatform platform;
  Outputs outputs;
  outputs.status = RunOption(invocation, platform, out, err);
  std::fclose(out);
  std::fclose(err);
  outputs.out.assign(outData, outSize);
  outputs.err.assign(errData, errSize);
  std::free(outData);
  std::free(errData);
  return outputs;
}

TEST(CommandLineTest, ReadsOneOptionOrNone) {
  struct Case {
    std::vector<const char*> arguments;
    Mode mode;
    const char* unexpected;
  };
  // Options are matched exactly, case included. An empty argument is an error with an empty
  // `unexpected`, so only the mode tells it from a plain run; of two options the second is the one
  // reported.
  const Case kCases[] = {
      {{}, Mode::kRun, ""},
      {{"--check"}, Mode::kCheck, ""},
      {{"--help"}, Mode::kHelp, ""},
      {{"--version"}, Mode::kVersion, ""},
      {{"-h"}, Mode::kUsageError, "-h"},
      {{"--HELP"}, Mode::kUsageError, "--HELP"},
      {{"check"}, Mode::kUsageError, "check"},
      {{""}, Mode::kUsageError, ""},
      {{"--check", "--help"}, Mode::kUsageError, "--help"},
  };
  for (const Case& c : kCases) {
    std::vector<const char*> argv = {"vex"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const Invocation invocation =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(invocation.mode, c.mode) << argv.size();
    EXPECT_EQ(invocation.unexpected, c.unexpected);
  }
}

TEST(CommandLineTest, HelpVersionAndUsageErrors) {
  const Outputs help = RunVex({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(
      help.out.starts_with("Usage: vex [--check | --help | "
                           "--version]\n"))
      << help.out;
  EXPECT_EQ(help.err, "");

  const Outputs version = RunVex({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("vex ") + VersionText() + "\n");
  EXPECT_EQ(version.err, "");

  // A usage error puts the complaint and then the same help text on the error stream, with status
  // 2.
  const Outputs wrong = RunVex({"--verbose"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "vex: unexpected argument \"--verbose\"\n" + help.out);
}

}  // namespace
}  // namespace vex
