// The answer to seen: how long ago, and what the user was doing.

#include "moderation/seen_answer.h"

#include <gtest/gtest.h>

namespace vex {
namespace {

// Pins exact wording at two levels: AgoText turns seconds into words, and SeenAnswer sets such
// words in a sentence chosen by presence, kind of sighting and channel. The strings are compared
// whole, so a changed comma or plural fails here.
TEST(SeenAnswerTest, SaysHowLongAgoInTheTwoLargestUnits) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  // Time is cut off, not rounded: 61 seconds stay "1 minute". The second unit is the one right
  // below the first, so 3 days and 7 minutes give "3 days", the hours being zero.
  const Case kCases[] = {
      {0, "less than a minute"},
      {59, "less than a minute"},
      {60, "1 minute"},
      {61, "1 minute"},
      {2 * 3600 + 5 * 60 + 30, "2 hours 5 minutes"},
      {3600, "1 hour"},
      {86'400 + 3600, "1 day 1 hour"},
      {3 * 86'400 + 7 * 60, "3 days"},
      {400 * 86'400 + 23 * 3600 + 59 * 60, "400 days 23 hours"},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(AgoText(c.seconds), c.text) << c.seconds;
}

TEST(SeenAnswerTest, TellsWhatTheUserWasDoing) {
  const int64_t ago = 2 * 3600 + 5 * 60;
  EXPECT_EQ(SeenAnswer("Bob", false, Sighting::kLeft, ago, "Main"),
            "Bob was here 2 hours 5 minutes ago, leaving Main.");
  EXPECT_EQ(SeenAnswer("Bob", false, Sighting::kJoined, ago, "Main"),
            "Bob was here 2 hours 5 minutes ago, joining Main.");
  EXPECT_EQ(SeenAnswer("Bob", false, Sighting::kTalked, 30, "Main Hall"),
            "Bob was here less than a minute ago, talking in Main Hall.");
  EXPECT_EQ(SeenAnswer("Bob", false, Sighting::kWhispered, 60, ""),
            "Bob whispered to me 1 minute ago.");
  // Being here now outweighs the sighting, its age and the channel.
  EXPECT_EQ(SeenAnswer("Bob", true, Sighting::kTalked, 0, "Main"),
            "Bob is here now.");
  EXPECT_EQ(SeenAnswer("Bob", false, Sighting::kNone, 0, ""),
            "I have not seen Bob.");
  // Without a channel the ", leaving ..." part is dropped.
  EXPECT_EQ(SeenAnswer("Bob", false, Sighting::kLeft, 120, ""),
            "Bob was here 2 minutes ago.");
  // A clock set back does not make the future.
  EXPECT_EQ(SeenAnswer("Bob", false, Sighting::kLeft, -500, "Main"),
            "Bob was here less than a minute ago, leaving Main.");
}

}  // namespace
}  // namespace vex
