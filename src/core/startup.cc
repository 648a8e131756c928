/*
 * Brings the process up in a fixed order, socket library, log, then bot set-up, and stops with
 * status 1 at the first step that reports failure.
 */
#include "core/startup.h"

namespace vex {

namespace {

constexpr uint16_t kSocketLibraryVersion = 257;  // 1.1

}  // namespace

std::optional<int> StartUp(ChatBot& bot, Platform& platform, std::FILE* out,
                           std::FILE* err) {
  uint16_t granted = 0;
  if (platform.StartSocketLibrary(kSocketLibraryVersion, &granted) != 0) {
    std::fputs("Cannot initialize socket library.\n", out);
    return 1;
  }
  // The library has started by now, so this path must clean it up.
  if (granted != kSocketLibraryVersion) {
    std::fputs("Incorrect socket library version.\n", out);
    platform.CleanupSocketLibrary();
    return 1;
  }
  bot.OpenLog("Vex.log");
  if (!bot.Setup("Vex.cfg")) {
    std::fprintf(err, "%s\n", bot.setupError.c_str());
    return 1;
  }
  return std::nullopt;
}

}  // namespace vex
