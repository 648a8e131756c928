// The seen list keeps to its limit by forgetting those seen longest ago,
// but never a user who is in the channel now.

#include "users/seen_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
using Names = std::vector<std::string>;

Names NamesOf(const UserList& list) {
  Names names;
  for (const UserEntry& entry : list.Entries()) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

class SeenListTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  UserList roster{platform};
  SeenList seen{platform, roster};
};

TEST_F(SeenListTest, ForgetsTheOldestButNeverOneInTheChannel) {
  seen.SetLimit(2);
  roster.Add("Ann", 0x10, 50);
  struct Step {
    const char* added;
    Names kept;
  };
  const Step kSteps[] = {
      {"Ann", {"Ann"}},
      {"Bob", {"Ann", "Bob"}},
      // Ann is the oldest, but in the channel: Bob goes.
      {"Cat", {"Ann", "Cat"}},
      {"Dan", {"Ann", "Dan"}},
  };
  for (const Step& step : kSteps) {
    seen.Add(step.added, 0x10, 50);
    EXPECT_EQ(NamesOf(seen), step.kept) << "after " << step.added;
  }
  // Once she has left, she may go like anyone.
  roster.Remove("Ann");
  seen.Add("Eve", 0x10, 50);
  EXPECT_EQ(NamesOf(seen), (Names{"Dan", "Eve"}));
}

TEST_F(SeenListTest, WhatItKnowsOfAUserGoesWithHim) {
  seen.SetLimit(1);
  seen.Add("Ann", 0x10, 50);
  seen.SetValidated("Ann");
  seen.SetSquelched("Ann");
  EXPECT_EQ(seen.IsValidated("Ann"), 1);
  seen.Add("Bob", 0x10, 50);
  // Forgotten, validated or not: he validates again when he comes back.
  seen.Add("Ann", 0x10, 50);
  EXPECT_EQ(seen.IsValidated("Ann"), 0);
  EXPECT_EQ(seen.IsSquelched("Ann"), 0);
  EXPECT_EQ(seen.Count(), 1);
}

}  // namespace
}  // namespace vex
