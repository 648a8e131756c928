#include "bot/config_check.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "conversation/owner_responses.h"
#include "core/config_reader.h"
#include "core/format.h"
#include "core/settings.h"
#include "core/text.h"
#include "moderation/ban_book.h"
#include "users/level_review.h"
#include "users/user_list.h"
#include "users/user_list_file.h"

namespace vex {

namespace {

constexpr char kConfigPath[] = "Vex.cfg";

// The level from which every command is open.
constexpr int32_t kMasterLevel = 100;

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
  for (const std::string& problem :
       settings.ExamplePasswordsLeft(kConfigPath)) {
    report.Problem(problem);
  }
}

// The bot joins what `home` says to the last byte: a ';' starts no
// comment there, and trailing blanks are part of the name.
void CheckHome(const std::string& home, int line, Report& report) {
  if (home.empty()) return;  // reported as a missing setting
  if (home.find(';') != std::string::npos) {
    report.Problem(
        Format("%s line %d: home holds ';', which starts no comment "
               "there: the bot joins \"%s\".",
               kConfigPath, line, home.c_str()));
  }
  if (IsWhiteSpace(home.back())) {
    report.Problem(
        Format("%s line %d: home ends in blanks, which are part of "
               "the name: the bot joins \"%s\".",
               kConfigPath, line, home.c_str()));
  }
}

// The configuration holds both passwords; the user list tells who may do
// what. Neither is for every user of the machine to read.
void CheckReadableByOthers(const std::string& path, const char* holds,
                           Report& report) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      (status.st_mode & S_IROTH) == 0) {
    return;  // a file the bot cannot read is reported as such
  }
  report.Problem(
      Format("%s: every user of this machine can read it, and it "
             "holds %s; chmod o-r %s.",
             path.c_str(), holds, path.c_str()));
}

// The bot writes its log and lock in the working directory, and saves the
// user list through a new file beside it.
void CheckWritable(Platform& platform, const std::string& userListPath,
                   Report& report) {
  const std::string directory =
      std::filesystem::path(userListPath).parent_path().string();
  if (!platform.MayWriteIn("")) {
    report.Problem(Format(
        "This directory is not writable: the bot cannot write Vex.log and "
        "Vex.lock here%s.",
        directory.empty() && !userListPath.empty()
            ? Format(", nor save %s", userListPath.c_str()).c_str()
            : ""));
  }
  if (!directory.empty() && !platform.MayWriteIn(directory)) {
    report.Problem(
        Format("%s: the directory %s is not writable: every save "
               "of the user list would fail.",
               userListPath.c_str(), directory.c_str()));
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

// Every line a later line overrides for some of its names, oldest first:
// the owner meant each line to count.
void ReportOverrides(const UserList& list, LevelReview& review,
                     const std::string& path, Report& report) {
  int told = 0;
  int untold = 0;
  const auto& entries = list.Entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const auto overridden = review.OverrideOf(*it);
    if (!overridden) continue;
    if (told == kMostLevelsShown) {
      ++untold;
      continue;
    }
    ++told;
    const UserEntry& winner = *overridden->winner;
    if (!overridden->whole) {
      report.Problem(
          Format("%s: \"%s %d\" is overridden for some names by the later \"%s "
                 "%d\": %s, for one, has level %d, %s.",
                 path.c_str(), it->name.c_str(), it->level, winner.name.c_str(),
                 winner.level, overridden->example.c_str(), winner.level,
                 LevelMeaning(winner.level)));
    } else if (it->level >= kMasterLevel && winner.level < kMasterLevel) {
      report.Problem(Format(
          "%s: \"%s %d\" is overridden by the later \"%s %d\": the master "
          "%s falls to level %d, %s.",
          path.c_str(), it->name.c_str(), it->level, winner.name.c_str(),
          winner.level, it->name.c_str(), winner.level,
          LevelMeaning(winner.level)));
    } else {
      report.Problem(
          Format("%s: \"%s %d\" is overridden by the later \"%s %d\": %s has "
                 "level %d, %s.",
                 path.c_str(), it->name.c_str(), it->level, winner.name.c_str(),
                 winner.level, it->name.c_str(), winner.level,
                 LevelMeaning(winner.level)));
    }
  }
  if (untold > 0) {
    report.Problem(Format("%s: %d more lines are overridden by later ones.",
                          path.c_str(), untold));
  }
  if (review.comparedOnlyInPart()) {
    report.Info(
        Format("%s: too many patterns to compare them all; some "
               "overrides among them may not be shown.",
               path.c_str()));
  }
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
  LevelReview review(list);
  const auto& entries = list.Entries();
  int shown = 0;
  for (auto it = entries.rbegin();
       it != entries.rend() && shown < kMostLevelsShown; ++it, ++shown) {
    const auto overridden = review.OverrideOf(*it);
    if (!overridden) {
      report.Info(Format("  %s %d: %s", it->name.c_str(), it->level,
                         LevelMeaning(it->level)));
    } else if (overridden->whole) {
      report.Info(Format("  %s %d: level %d from the later \"%s %d\": %s",
                         it->name.c_str(), it->level, overridden->winner->level,
                         overridden->winner->name.c_str(),
                         overridden->winner->level,
                         LevelMeaning(overridden->winner->level)));
    } else {
      report.Info(
          Format("  %s %d: %s; %s, for one, has level %d from the "
                 "later \"%s %d\"",
                 it->name.c_str(), it->level, LevelMeaning(it->level),
                 overridden->example.c_str(), overridden->winner->level,
                 overridden->winner->name.c_str(), overridden->winner->level));
    }
  }
  if (list.Count() > shown) {
    report.Info(Format("  %d more entries not shown.", list.Count() - shown));
  }
  ReportOverrides(list, review, path, report);
  if (!review.AnybodyAtOrAbove(kMasterLevel)) {
    report.Problem(
        Format("%s: nobody is left at level %d or above: no one "
               "can add a user or change a level by command.",
               path.c_str(), kMasterLevel));
  }
}

// The bans made by command, which the bot lifts on time.
void CheckBanFile(const std::string& userListPath, Report& report) {
  if (userListPath.empty()) return;
  const std::string path = BanBook::PathBeside(userListPath);
  BanBook bans;
  std::string failure;
  if (!bans.Load(
          path, [&](const std::string& note) { report.Problem(note); },
          &failure)) {
    report.Problem(failure +
                   ": the bot would keep no bans, and lift none on time.");
    return;
  }
  if (bans.empty()) return;
  size_t timed = 0;
  for (const BanBook::Ban& ban : bans.bans()) timed += ban.until != 0 ? 1 : 0;
  report.Info(
      Format("%s holds %zu bans made by command, %zu of them with a "
             "time.",
             path.c_str(), bans.bans().size(), timed));
}

// The owner's answers, read as the bot reads them: each line it would skip
// is a problem, as is a file it cannot read.
void CheckResponses(const std::string& path, Report& report) {
  if (path.empty()) return;  // no answers: nothing to check
  OwnerResponses responses;
  std::string failure;
  if (!responses.Load(
          path, [&](const std::string& note) { report.Problem(note); },
          &failure)) {
    report.Problem(failure + ".");
    return;
  }
  report.Info(Format("%s holds %zu answer%s.", path.c_str(), responses.size(),
                     responses.size() == 1 ? "" : "s"));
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
  if (const auto home = settings.lineOfKey.find("home");
      home != settings.lineOfKey.end()) {
    CheckHome(settings.homeChannel, home->second, report);
  }
  CheckServer(settings.server, platform, report);
  CheckReadableByOthers(kConfigPath, "both passwords", report);
  CheckWritable(platform, settings.userListPath, report);
  if (!settings.userListPath.empty()) {
    CheckReadableByOthers(settings.userListPath, "everybody's level", report);
  }
  CheckUserList(platform, settings.userListPath, report);
  CheckBanFile(settings.userListPath, report);
  CheckResponses(settings.responsesPath, report);
  if (platform.RunsAsRoot()) {
    // Not counted: the check may be run as root on a service's files, but
    // the bot itself needs no privileges (the service runs it as vex).
    report.Info(
        "Running as root: run the bot itself as an ordinary user, never as "
        "root.");
  }
  return report.Finish();
}

}  // namespace vex
