/*
 * Runs two processes against each other, the sandbox as server and the bot as client, and judges
 * the run by what both leave behind. The sandbox starts first, and its exit status is the verdict
 * on the script. Its verbose standard error is then parsed back into the bot's lines, on which the
 * checks for order and absence work, while the bot's own log is searched for the expected
 * messages. An ASSERT in a helper returns from that helper alone, so the checks after it still
 * run.
 */
#include "e2e/sandbox_scenario.h"

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <thread>

#include "e2e/e2e_support.h"
#include "gtest/gtest.h"

namespace vex::e2e {

namespace {

// A file that cannot be opened reads as an empty string, which the caller reports as a missing
// scenario.
std::string ReadScenario(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(VEX_E2E_SCENARIOS_DIR) / name;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sandbox writes what it received as readable text: a backslash
// doubled, other bytes outside printable ASCII as \xhh.
std::string Unescaped(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    // Tested before \x, so that an escaped backslash followed by x41 comes back as the four
    // characters \x41 and not as the letter A.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      // \x0a gives the digits "0a", so byte 10; i moves by 3 here and by 1 in the loop head, past
      // all four characters. An escape cut short by the end of the text is copied as it stands.
      bytes += static_cast<char>(
          std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// The sandbox's standard error without the raw lines of --verbose.
std::string Diagnostics(const std::string& log) {
  std::string kept;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    // One past the newline, so that a kept line keeps its line end; a last line without one runs
    // to the end of the log.
    end = end == std::string::npos ? log.size() : end + 1;
    const std::string_view line(log.data() + start, end - start);
    if (!line.starts_with("vex-sandbox: <- ") &&
        !line.starts_with("vex-sandbox: -> ")) {
      kept += line;
    }
    start = end;
  }
  return kept;
}

void ExpectInARow(const std::vector<std::string>& sent,
                  const std::vector<std::string>& expected) {
  // Reads expected.front(), so the list must not be empty. Only the first occurrence counts: with
  // A, C, A, B sent and A, B expected, the piece compared is A, C and the check fails.
  const auto first = std::find(sent.begin(), sent.end(), expected.front());
  ASSERT_NE(first, sent.end())
      << "never sent: " << expected.front() << "\nsent:\n"
      << Listed(sent);
  // The length is cut to what was sent, which keeps the range inside the vector; a run that
  // stopped early then fails as too short.
  const std::vector<std::string> came(
      first, first + std::min<std::ptrdiff_t>(
                         sent.end() - first,
                         static_cast<std::ptrdiff_t>(expected.size())));
  EXPECT_EQ(came, expected) << "wanted, one after the other:\n"
                            << Listed(expected) << "sent from the first on:\n"
                            << Listed(came) << "all sent:\n"
                            << Listed(sent);
}

}  // namespace

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.script; }

std::string Listed(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + Printable(line) + "\n";
  return text;
}

std::vector<std::string> LinesSentBy(std::string_view verboseLog,
                                     std::string_view name) {
  // "vex-sandbox: <- 1 Robo: /w Owner hello", the 1 being the connection.
  constexpr std::string_view kReceived = "vex-sandbox: <- ";
  // The blank before and the colon after make the whole name count: Robo does not match a line
  // from Robo2.
  const std::string named = " " + std::string(name) + ": ";
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < verboseLog.size()) {
    size_t end = verboseLog.find('\n', start);
    if (end == std::string_view::npos) end = verboseLog.size();
    std::string_view line = verboseLog.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with(kReceived)) continue;
    line.remove_prefix(kReceived.size());
    const size_t digits = line.find_first_not_of("0123456789");
    // A line without a connection number, or with nothing after it, is skipped.
    if (digits == 0 || digits == std::string_view::npos) continue;
    line.remove_prefix(digits);
    if (!line.starts_with(named)) continue;
    // Unescaped only after the log was split, so an escaped newline inside a message cannot break
    // it into two lines.
    lines.push_back(Unescaped(line.substr(named.size())));
  }
  return lines;
}

void ExpectScenarioHolds(const Scenario& s) {
  const std::string script = ReadScenario(s.script);
  ASSERT_FALSE(script.empty()) << "no scenario " << s.script;
  ExpectScenarioHolds(s, script);
}

void ExpectScenarioHolds(const Scenario& s, const std::string& scriptText) {
  SandboxProcess sandbox;
  const std::string script = sandbox.WriteFile("scenario", scriptText);
  const std::string accounts = sandbox.WriteFile("accounts", s.accounts);
  std::vector<std::string> arguments = {
      "--listen", s.address, "--accounts",   accounts,
      "--script", script,    "--no-console", "--verbose"};
  arguments.insert(arguments.end(), s.sandboxOptions.begin(),
                   s.sandboxOptions.end());
  ASSERT_TRUE(sandbox.Start(arguments)) << sandbox.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", BasicConfig(s.address, s.extraConfig));
  bot.WriteFile("users.lst", s.userList);
  for (const auto& [name, contents] : s.botFiles) bot.WriteFile(name, contents);
  // The sandbox listens within moments; a bot that comes too early tries
  // again 5 seconds later.
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(bot.Start()) << bot.error();

  const std::optional<int> status = sandbox.WaitForExit(seconds(s.seconds));
  // Taken once, as soon as the wait for the sandbox is over; what the bot logs later is not seen
  // by the checks below.
  const std::string log = bot.Log();
  // The name is fixed, so lines sent under another name escape the checks on run.sent.
  SandboxRun run{LinesSentBy(sandbox.Stderr(), "Robo"), sandbox.Stdout()};
  ASSERT_TRUE(status.has_value()) << "the script did not end; transcript:\n"
                                  << run.transcript << "\nbot log:\n"
                                  << Printable(log);
  // An exit code means something only after a normal exit, so a sandbox ended by a signal fails
  // here too.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << "transcript:\n"
      << run.transcript << Diagnostics(sandbox.Stderr()) << "\nbot log:\n"
      << Printable(log);
  for (const std::string& message : s.logged) {
    // The blank and the CR LF tie the message to the end of a log line: "joined" matches " joined"
    // before the line end but not " joined Main".
    EXPECT_NE(log.find(" " + message + "\r\n"), std::string::npos)
        << message << "\nbot log:\n"
        << Printable(log);
  }
  // One line per event, whatever the server refused.
  EXPECT_EQ(CountOccurrences(log, "quota"), 0u) << Printable(log);
  EXPECT_EQ(CountOccurrences(run.transcript, "quota has been exceeded"), 0u)
      << run.transcript;
  if (!s.inARow.empty()) ExpectInARow(run.sent, s.inARow);
  // Matches anywhere in a line; an empty text would match each line and fail a run that sent
  // anything.
  for (const std::string& text : s.neverSent) {
    for (const std::string& line : run.sent) {
      EXPECT_TRUE(line.find(text) == std::string::npos)
          << "sent " << Printable(line) << "\nall sent:\n"
          << Listed(run.sent);
    }
  }
  // Runs also after failed EXPECTs, but not when an ASSERT in this function has already returned.
  if (s.check != nullptr) s.check(run);
}

}  // namespace vex::e2e
