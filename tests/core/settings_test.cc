// Whether the settings name an account that can log in.

#include "core/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace vex {
namespace {

TEST(SettingsTest, AccountProblemNamesTheFirstThingMissing) {
  struct Case {
    bool nameSet;
    std::string userName;
    bool passwordSet;
    std::string password;
    std::string problem;
  };
  const Case kCases[] = {
      {true, "Robo", true, "pw", ""},
      {false, "", true, "pw", "Vex.cfg: username is not set"},
      {true, "", true, "pw", "Vex.cfg: username is empty"},
      {true, "Robo", false, "", "Vex.cfg: password is not set"},
      {true, "Robo", true, "", "Vex.cfg: password is empty"},
      {true, std::string(200, 'n'), true, std::string(49, 'p'), ""},
      {true, std::string(200, 'n'), true, std::string(50, 'p'),
       "Vex.cfg: username and password together are longer than 249 "
       "characters"},
  };
  for (const Case& c : kCases) {
    Settings settings;
    settings.userName = c.userName;
    settings.password = c.password;
    if (c.nameSet) settings.lineOfKey["username"] = 1;
    if (c.passwordSet) settings.lineOfKey["password"] = 2;
    EXPECT_EQ(settings.AccountProblem("Vex.cfg"), c.problem)
        << "[" << c.userName << "] [" << c.password << "]";
  }
}

TEST(SettingsTest, DefaultsAreThoseOfAFileThatSaysNothing) {
  const Settings settings;
  EXPECT_FALSE(settings.IsSet("username"));
  EXPECT_EQ(settings.opFlags, 6);
  EXPECT_EQ(settings.seenLimit, 100'000u);
  EXPECT_EQ(settings.homeChannel, "");
}

}  // namespace
}  // namespace vex
