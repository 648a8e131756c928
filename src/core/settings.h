#ifndef VEX_CORE_SETTINGS_H_
#define VEX_CORE_SETTINGS_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/server_quota.h"

namespace vex {

// What Vex.cfg says, as the configuration reader (config_reader.h) makes of
// it: one plain value, with the defaults where the file is silent and the
// line that set each key. The bot takes it whole when it starts.
struct Settings {
  std::string userName;
  std::string password;
  std::string server;
  std::string homeChannel;
  std::string userListPath;
  std::string accessPassword;
  // The flag bits that mean operator rights.
  int32_t opFlags = 6;
  // Off unless the file gives one.
  ServerQuota quota;
  // The most names the seen list keeps.
  size_t seenLimit = 100'000;
  // Whether a command above the speaker's level, and a validate that is
  // refused, are answered with why ("refusals = tell"); by default they are
  // not, and a refused command is talk.
  bool tellRefusals = false;
  // The owner's answers file; none when empty.
  std::string responsesPath;
  // The line that set each key last, by the key's name as the reader spells
  // it ("username"); a key the file does not set is absent.
  std::map<std::string, int> lineOfKey;

  bool IsSet(std::string_view key) const {
    return lineOfKey.find(std::string(key)) != lineOfKey.end();
  }
  // Why the account cannot log in ("Vex.cfg: username is not set"); empty
  // when it can.
  std::string AccountProblem(const char* configPath) const;
  // A line for each password still the one the shipped example gives,
  // which everybody can read ("Vex.cfg: password is still the example's
  // \"change-me\"; choose your own.").
  std::vector<std::string> ExamplePasswordsLeft(const char* configPath) const;
  // The keys whose values differ between this and `other`, by their names
  // in the file and in its order of keys ("username", ..., "responses");
  // where a key was set plays no part.
  std::vector<std::string> ChangedKeys(const Settings& other) const;
};

}  // namespace vex

#endif  // VEX_CORE_SETTINGS_H_
