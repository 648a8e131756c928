#include "bot/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/version.h"

namespace vex {

namespace {

constexpr uint16_t kSocketLibraryVersion = 257;  // 1.1

std::string WorkingDirectory() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? "an unknown directory" : here.string();
}

}  // namespace

std::optional<int> StartUp(ChatBot& bot, Platform& platform, InstanceLock& lock,
                           std::FILE* out, std::FILE* err) {
  uint16_t granted = 0;
  if (platform.StartSocketLibrary(kSocketLibraryVersion, &granted) != 0) {
    std::fputs("Cannot initialize socket library.\n", out);
    return 1;
  }
  if (granted != kSocketLibraryVersion) {
    std::fputs("Incorrect socket library version.\n", out);
    platform.CleanupSocketLibrary();
    return 1;
  }
  // Two bots in one directory would each overwrite the other's saves.
  std::string problem;
  switch (lock.Acquire("Vex.lock", static_cast<long>(::getpid()), &problem)) {
    case InstanceLock::Outcome::kHeld:
      break;
    case InstanceLock::Outcome::kTaken:
      std::fprintf(err, "%s\n", problem.c_str());
      return 1;
    case InstanceLock::Outcome::kUnlockable:
      // A directory that is read-only on purpose must not keep the bot
      // from running; say what is missing instead.
      std::fprintf(err, "%s; a second vex here would not be stopped\n",
                   problem.c_str());
      break;
  }
  // What the owner must act on while the bot runs goes to the journal too.
  bot.TellProblemsOn(err);
  if (!bot.OpenLog("Vex.log")) {
    std::fprintf(err, "Vex.log: cannot open: %s; running without a log\n",
                 std::strerror(errno));
  }
  bot.Log("Vex %s starting in %s (pid %ld).", VersionText(),
          WorkingDirectory().c_str(), static_cast<long>(::getpid()));
  if (!bot.Setup("Vex.cfg")) {
    std::fprintf(err, "%s\n", bot.setupError().c_str());
    return 1;
  }
  for (const std::string& problem :
       bot.settings().ExamplePasswordsLeft("Vex.cfg")) {
    bot.Problem("%s", problem.c_str());
  }
  return std::nullopt;
}

}  // namespace vex
