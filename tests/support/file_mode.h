#ifndef VEX_TESTS_SUPPORT_FILE_MODE_H_
#define VEX_TESTS_SUPPORT_FILE_MODE_H_

// File modes for tests of the files the bot makes; header-only, so that the
// end-to-end tests, which use none of the bot's code, may use it too.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace vex::testing {

// The permission bits of `path`; fails the test when it cannot be read.
inline mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Sets the process's umask (which a process it starts inherits) for the
// life of the object.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t previous_;
};

}  // namespace vex::testing

#endif  // VEX_TESTS_SUPPORT_FILE_MODE_H_
