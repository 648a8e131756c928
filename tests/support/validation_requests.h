#ifndef VEX_TESTS_SUPPORT_VALIDATION_REQUESTS_H_
#define VEX_TESTS_SUPPORT_VALIDATION_REQUESTS_H_

// validate requests played against a ValidationGuard on made-up times, the
// way the command runs them, and the log lines the guard gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "moderation/validation_guard.h"

namespace vex::testing {

inline constexpr int64_t kGuardStart = 100000;

enum Outcome { kIgnored, kRejected, kAccepted };

// One validate request: the guard first, the password only when the guard
// allows.
inline Outcome Try(ValidationGuard& guard, const std::string& name, bool right,
                   int64_t now, std::vector<std::string>* log,
                   bool vouched = false) {
  if (!guard.MayExamine(name, vouched, now, log)) return kIgnored;
  guard.Record(name, vouched, right, now, log);
  return right ? kAccepted : kRejected;
}

struct Request {
  int64_t at;  // seconds after the start
  const char* name;
  bool right;
  Outcome expected;
  bool vouched = false;  // by the caller
};

struct GuardCase {
  const char* what;
  std::vector<Request> requests;
  std::vector<std::string> log;
};

// Plays each case on a fresh guard, checking every outcome and the log.
inline void PlayCases(const std::vector<GuardCase>& cases) {
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    ValidationGuard guard;
    std::vector<std::string> log;
    for (const Request& r : c.requests) {
      EXPECT_EQ(
          Try(guard, r.name, r.right, kGuardStart + r.at, &log, r.vouched),
          r.expected)
          << r.name << " at " << r.at;
    }
    EXPECT_EQ(log, c.log);
  }
}

inline std::string Rejected(const std::string& name) {
  return "Validation request by " + name + " rejected";
}

inline std::string LockedOut(const std::string& name, int minutes) {
  return "Ignoring validation requests by " + name + " for " +
         std::to_string(minutes) + " minutes after 3 wrong passwords";
}

}  // namespace vex::testing

#endif  // VEX_TESTS_SUPPORT_VALIDATION_REQUESTS_H_
