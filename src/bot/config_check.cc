#include "bot/config_check.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/config_reader.h"
#include "core/format.h"
#include "core/settings.h"
#include "core/text.h"
#include "users/user_list.h"
#include "users/user_list_file.h"

namespace vex {

namespace {

constexpr char kConfigPath[] = "Vex.cfg";

// The passwords examples/Vex.cfg ships with.
constexpr const char* kExamplePasswords[] = {"change-me", "change-me-too"};

// The entries of the user list whose levels are spelt out.
constexpr int kMostLevelsShown = 100;

// What inet_addr makes of a text it cannot read.
constexpr uint32_t kNoAddress = 0xFFFFFFFF;

bool IsDottedAddress(std::string_view server) {
  for (char c : server) {
    if (!(c >= '0' && c <= '9') && c != '.') return false;
  }
  return true;
}

// A network-order IPv4 address as dotted text.
std::string DottedText(uint32_t address) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
  return Format("%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

const char* LevelMeaning(int32_t level) {
  if (level == 0) return "shitlisted, banned on sight";
  if (level < 0) return "shown by shitlist, but not banned";
  if (level < 75) return "no command but validate and help";
  if (level < 100) return "the operator commands";
  return "every command";
}

class Report {
 public:
  explicit Report(std::FILE* out) : out_(out) {}

  // A line that needs the owner's attention.
  void Problem(const std::string& line) {
    Print(line);
    ++problems_;
  }
  // A line that only informs.
  void Info(const std::string& line) { Print(line); }
  int Finish() {
    if (problems_ == 0) {
      std::fputs("No problems found.\n", out_);
      return 0;
    }
    std::fprintf(out_, "%d problem%s found.\n", problems_,
                 problems_ == 1 ? "" : "s");
    return 1;
  }

 private:
  // Patterns come from the user list, which commands write with whatever
  // bytes a user whispered: none of them may drive the owner's terminal.
  void Print(const std::string& line) {
    std::fprintf(out_, "%s\n", EscapeControlBytes(line).c_str());
  }

  std::FILE* out_;
  int problems_ = 0;
};

// Every setting an owner has to give. Without an access password nobody
// can validate, so the bot obeys no command at all: an owner could not
// even add a user. It is required here, although the bot runs without one.
void CheckSettings(const Settings& settings, Report& report) {
  const std::pair<const char*, const std::string*> kRequired[] = {
      {"username", &settings.userName},
      {"password", &settings.password},
      {"server", &settings.server},
      {"home", &settings.homeChannel},
      {"userlist", &settings.userListPath},
      {"accesspassword", &settings.accessPassword},
  };
  for (const auto& [key, value] : kRequired) {
    const char* why = std::string_view(key) == "accesspassword"
                          ? ": nobody can validate, so the bot obeys no command"
                          : "";
    if (!settings.IsSet(key)) {
      report.Problem(Format("%s: %s is not set%s.", kConfigPath, key, why));
    } else if (value->empty()) {
      report.Problem(Format("%s: %s is empty%s.", kConfigPath, key, why));
    }
  }
  if (!settings.userName.empty() && !settings.password.empty()) {
    const std::string problem = settings.AccountProblem(kConfigPath);
    if (!problem.empty()) report.Problem(problem + ".");
  }
  for (const auto& [key, value] :
       {std::pair{"password", &settings.password},
        std::pair{"accesspassword", &settings.accessPassword}}) {
    for (const char* example : kExamplePasswords) {
      if (*value == example) {
        report.Problem(
            Format("%s: %s is still the example's \"%s\"; choose "
                   "your own.",
                   kConfigPath, key, example));
      }
    }
  }
}

void CheckServer(const std::string& server, Platform& platform,
                 Report& report) {
  if (server.empty()) return;  // reported as a missing setting
  if (IsDottedAddress(server)) {
    const uint32_t address = platform.DottedAddress(server);
    if (address == kNoAddress && server != "255.255.255.255") {
      report.Problem(Format("%s: server \"%s\" is not an IPv4 address.",
                            kConfigPath, server.c_str()));
    }
    return;
  }
  uint32_t address = 0;
  if (platform.LookupHost(server, &address)) {
    report.Info(Format("%s: server %s resolves to %s.", kConfigPath,
                       server.c_str(), DottedText(address).c_str()));
    return;
  }
  const bool hasPort = server.find(':') != std::string::npos;
  report.Problem(Format("%s: server \"%s\" does not resolve%s.", kConfigPath,
                        server.c_str(),
                        hasPort ? "; give the host alone: the port is always "
                                  "6112"
                                : ""));
}

void CheckUserList(Platform& platform, const std::string& path,
                   Report& report) {
  if (path.empty()) return;  // reported as a missing setting
  UserList list(platform);
  std::string failure;
  if (!LoadUserList(
          list, path, [&](const std::string& note) { report.Problem(note); },
          &failure)) {
    report.Problem(failure + ".");
    return;
  }
  if (list.Count() == 0) {
    report.Info(
        Format("%s lists nobody: everybody has level 50.", path.c_str()));
    return;
  }
  report.Info(
      Format("Levels from %s (where patterns overlap, the later "
             "line wins):",
             path.c_str()));
  // A long list is for the owner to read in the file; its first entries
  // show whether the levels mean what he thinks.
  const auto& entries = list.Entries();
  int shown = 0;
  for (auto it = entries.rbegin();
       it != entries.rend() && shown < kMostLevelsShown; ++it, ++shown) {
    report.Info(Format("  %s %d: %s", it->name.c_str(), it->level,
                       LevelMeaning(it->level)));
  }
  if (list.Count() > shown) {
    report.Info(Format("  %d more entries not shown.", list.Count() - shown));
  }
}

}  // namespace

int RunCheck(Platform& platform, std::FILE* out) {
  Report report(out);
  // Read as the bot reads it, every note reported.
  Settings settings;
  std::string failure;
  if (!ReadSettings(
          kConfigPath, &settings,
          [&](const std::string& note) { report.Problem(note); }, &failure)) {
    report.Problem(failure + ".");
    return report.Finish();
  }
  CheckSettings(settings, report);
  CheckServer(settings.server, platform, report);
  CheckUserList(platform, settings.userListPath, report);
  return report.Finish();
}

}  // namespace vex
