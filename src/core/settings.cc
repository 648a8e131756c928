/*
 * Checks a Settings value that has already been read, without changing it. One method tests
 * whether the account can log in, another compares two values key by key, and the third looks for
 * passwords left as the example has them. An empty string or list means there is nothing to
 * report.
 */
#include "core/settings.h"

#include <utility>

#include "core/format.h"

namespace vex {

namespace {

// The login line is one output line: 0x03, 0x04, the name, CR LF, the
// password, CR LF.
constexpr size_t kMaxLoginNameAndPassword = 249;

}  // namespace

std::string Settings::AccountProblem(const char* configPath) const {
  const std::pair<const char*, const std::string*> kAccount[] = {
      {"username", &userName}, {"password", &password}};
  for (const auto& [key, value] : kAccount) {
    // A missing key and a key set to nothing get different messages, so IsSet comes first. The
    // first problem found is the only one returned.
    if (!IsSet(key)) return Format("%s: %s is not set", configPath, key);
    if (value->empty()) return Format("%s: %s is empty", configPath, key);
  }
  // The six framing bytes bring 249 up to 255, which is kMaxTextLength. Names of 100 and passwords
  // of 149 bytes pass; one byte more is refused.
  if (userName.size() + password.size() > kMaxLoginNameAndPassword) {
    return Format(
        "%s: username and password together are longer than %zu characters",
        configPath, kMaxLoginNameAndPassword);
  }
  return "";
}

std::vector<std::string> Settings::ChangedKeys(const Settings& other) const {
  const auto sameQuota = [](const ServerQuota& a, const ServerQuota& b) {
    return a.units == b.units && a.windowSeconds == b.windowSeconds &&
           a.charactersPerUnit == b.charactersPerUnit &&
           a.longestLine == b.longestLine;
  };
  // Rows are in the order the result is promised in. A new setting needs a row here, or its change
  // goes unreported. Only key names leave this method, so passwords are not exposed.
  const std::pair<const char*, bool> kKeys[] = {
      {"username", userName == other.userName},
      {"password", password == other.password},
      {"server", server == other.server},
      {"home", homeChannel == other.homeChannel},
      {"userlist", userListPath == other.userListPath},
      {"accesspassword", accessPassword == other.accessPassword},
      {"opflags", opFlags == other.opFlags},
      {"quota", sameQuota(quota, other.quota)},
      {"seenlimit", seenLimit == other.seenLimit},
      {"refusals", tellRefusals == other.tellRefusals},
      {"responses", responsesPath == other.responsesPath},
  };
  std::vector<std::string> changed;
  for (const auto& [key, same] : kKeys) {
    if (!same) changed.emplace_back(key);
  }
  return changed;
}

std::vector<std::string> Settings::ExamplePasswordsLeft(
    const char* configPath) const {
  // The passwords examples/Vex.cfg ships with.
  constexpr const char* kExamplePasswords[] = {"change-me", "change-me-too"};
  std::vector<std::string> problems;
  for (const auto& [key, value] :
       {std::pair{"password", &password},
        std::pair{"accesspassword", &accessPassword}}) {
    for (const char* example : kExamplePasswords) {
      // The comparison is exact, and the examples differ from each other, so each key yields at
      // most one line.
      if (*value == example) {
        problems.push_back(
            Format("%s: %s is still the example's \"%s\"; choose your own.",
                   configPath, key, example));
      }
    }
  }
  return problems;
}

}  // namespace vex
