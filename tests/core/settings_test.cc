// Whether the settings name an account that can log in.

#include "core/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vex {
namespace {

// Builds each Settings by hand, with no file read, and checks what AccountProblem and ChangedKeys
// report about it. A key counts as set through its entry in lineOfKey, apart from the value held
// in its field, so the tests fill the two separately.
TEST(SettingsTest, AccountProblemNamesTheFirstThingMissing) {
  struct Case {
    bool nameSet;
    std::string userName;
    bool passwordSet;
    std::string password;
    std::string problem;
  };
  // The last two rows pin the length limit: 200 + 49 = 249 characters pass, 200 + 50 = 250 are
  // refused.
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
    // Only this entry tells "not set" from "empty": the second and third rows both leave userName
    // empty.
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
  EXPECT_FALSE(settings.tellRefusals);
  EXPECT_EQ(settings.homeChannel, "");
}

TEST(SettingsTest, ChangedKeysNameEachKeyThatDiffersInTheFilesOrder) {
  const Settings before;
  Settings after;
  EXPECT_EQ(after.ChangedKeys(before), std::vector<std::string>{});
  after.tellRefusals = true;
  // The answer holds the key as the file spells it, "refusals", not the field's name.
  EXPECT_EQ(after.ChangedKeys(before), std::vector<std::string>{"refusals"});
  after.seenLimit = 5;
  after.opFlags = 2;
  // The fields were changed in the order refusals, seenlimit, opflags, so the result cannot merely
  // follow the order of assignment.
  EXPECT_EQ(after.ChangedKeys(before),
            (std::vector<std::string>{"opflags", "seenlimit", "refusals"}));
  // Where a key was set plays no part.
  after = before;
  // The copy above undid the three earlier changes, which leaves this entry as the sole
  // difference.
  after.lineOfKey["refusals"] = 3;
  EXPECT_EQ(after.ChangedKeys(before), std::vector<std::string>{});
}

}  // namespace
}  // namespace vex
