#ifndef VEX_TESTS_E2E_SANDBOX_SCENARIO_H_
#define VEX_TESTS_E2E_SANDBOX_SCENARIO_H_

// The real bot against vex-sandbox playing a scenario script. The script
// stages what users and the server do and fails unless the bot answers as
// it expects in time; the test then reads back every line the bot sent, in
// order, for what a script does not say: that lines came one right after
// the other, that a line never came at all.

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vex::e2e {

// What the example configuration sets for a real server.
inline constexpr char kRealServerSettings[] =
    "opflags = 0x0b\n"
    "quota = 4 5 40 160\n"
    "accesspassword = letmein\n";

// What a run left behind.
struct SandboxRun {
  std::vector<std::string> sent;  // the bot's lines, as the server got them
  std::string transcript;         // the sandbox's standard output
};

struct Scenario {
  const char* script;  // in tests/e2e/scenarios/
  const char* address;
  const char* accounts;  // the sandbox's accounts file
  const char* userList;
  const char* extraConfig;
  int seconds;                      // how long the script may take
  std::vector<std::string> logged;  // messages the bot's log must hold
  std::vector<std::string> sandboxOptions = {};
  // Lines the bot must send one right after the other, nothing between,
  // counted from where it first sends the first of them.
  std::vector<std::string> inARow = {};
  // Texts that no line the bot sends may contain, all run long.
  std::vector<std::string> neverSent = {};
  // Anything else to look at once the script has ended.
  void (*check)(const SandboxRun& run) = nullptr;
  // More files of the bot's working directory, by name.
  std::vector<std::pair<std::string, std::string>> botFiles = {};
};

void PrintTo(const Scenario& s, std::ostream* out);

// Plays the scenario's script file, or `scriptText` in its place, and
// checks all that the scenario names, and that the server never refused a
// line for its flood limit.
void ExpectScenarioHolds(const Scenario& s);
void ExpectScenarioHolds(const Scenario& s, const std::string& scriptText);

// The lines that the client `name` sent, in order, from the log of a
// sandbox run with --verbose.
std::vector<std::string> LinesSentBy(std::string_view verboseLog,
                                     std::string_view name);

// The lines one to a line, for messages.
std::string Listed(const std::vector<std::string>& lines);

}  // namespace vex::e2e

#endif  // VEX_TESTS_E2E_SANDBOX_SCENARIO_H_
