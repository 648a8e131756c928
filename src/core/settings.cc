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
    if (!IsSet(key)) return Format("%s: %s is not set", configPath, key);
    if (value->empty()) return Format("%s: %s is empty", configPath, key);
  }
  if (userName.size() + password.size() > kMaxLoginNameAndPassword) {
    return Format(
        "%s: username and password together are longer than %zu characters",
        configPath, kMaxLoginNameAndPassword);
  }
  return "";
}

}  // namespace vex
