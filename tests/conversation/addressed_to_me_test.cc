#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/chat_bot.h"
#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;

const std::vector<std::string> kFullRoster = {"Robo", "Ann", "Bob", "Cat"};

class AddressedToMeTest : public BotTest {
 protected:
  void SetRoster(const std::vector<std::string>& names) {
    // A channel entered afresh lists nobody until the server shows them.
    Event("1007 CHANNEL \"Main\"");
    for (const std::string& name : names) {
      Event("1001 USER " + name + " 0010 [CHAT]");
    }
  }
};

// Bot 'Robo'; the roster is Robo, Ann, Bob and Cat and the speaker is Ann
// unless a row says otherwise. `step` names the deciding step of the test,
// for the failure message.
TEST_F(AddressedToMeTest, DecidesWhetherALineIsForTheBot) {
  struct Case {
    const char* lastSpeaker;
    const char* text;
    int expected;
    int step;
    const char* speaker = "Ann";
    std::vector<std::string> roster = kFullRoster;
  };
  const Case kCases[] = {
      {"Ann", "hi all", 0, 1, "ROBO"},
      {"", "what time is it", 1, 2, "Ann", {"Robo", "Ann"}},
      {"", "robo, how are you?", 1, 4},
      {"", "how are you, Robo?", 1, 5},
      {"", "ROBO!!", 1, 4},
      {"", "hi Bob", 0, 6},
      {"Ann", "hi all", 0, 6},
      {"Ann", "Hi all", 1, 10},
      {"", "Hi all", 0, 10},
      {"", "hi all, robo", 1, 5},
      {"", "anyone here?", 0, 7},
      {"Ann", "every one here", 0, 7},
      {"", "everyone ask robo something", 1, 9},
      {"", "Bob, robo is dumb", 0, 8},
      {"Ann", "see you later Bob", 0, 8},
      {"", "i think robo is cool", 1, 9},
      {"", "I think ROBO is cool", 0, 10},
      {"Ann", "what time is it", 1, 10},
      {"Bob", "what time is it", 0, 10},
      {"", "(> robo", 1, 5},
      // The bot does not answer itself even when alone with one user.
      {"", "what time is it", 0, 1, "robo", {"Robo", "Ann"}},
      // Not a pair: three present, or the bot alone.
      {"", "what time is it", 0, 10, "Ann", {"Robo", "Ann", "Bob"}},
      {"", "what time is it", 0, 10, "Ann", {"Robo"}},
      // The words for everybody count only in lower case.
      {"Ann", "hi everybody", 0, 6},
      {"Ann", "hi Everybody", 1, 10},
      // A line that ends with another user's name is for that user even
      // when it greets the bot.
      {"", "hi robo and Bob", 0, 8},
      // A greeting to everybody that names the bot is for the bot.
      {"", "hi robo and all", 1, 9},
      // The last speaker is compared ignoring case.
      {"ANN", "what time is it", 1, 10},
  };
  for (const Case& c : kCases) {
    SetRoster(c.roster);
    bot.SetLastSpeaker(c.lastSpeaker);
    EXPECT_EQ(bot.IsAddressedToMe(c.speaker, c.text), c.expected)
        << "'" << c.text << "' from " << c.speaker << ", last speaker '"
        << c.lastSpeaker << "', decided at step " << c.step;
  }
}

// Every greeting word, as a plain prefix, keeps a line to everybody from
// the bot; other openings leave it to the last-speaker test.
TEST_F(AddressedToMeTest, GreetingToEverybodyIsNotForTheBot) {
  SetRoster(kFullRoster);
  bot.SetLastSpeaker("Ann");
  for (const char* greeting :
       {"hello all", "hi all", "hail all", "allo all", "ho ho ho all",
        "greetings all", "greets all", "greetz all", "hey all", "howdy all",
        "history for all", "hi everyone", "hi everybody"}) {
    EXPECT_EQ(bot.IsAddressedToMe("Ann", greeting), 0) << greeting;
  }
  for (const char* other : {"yo all", "well hi all", "Hello all", "hi All"}) {
    EXPECT_EQ(bot.IsAddressedToMe("Ann", other), 1) << other;
  }
}

// The first word is cut to 127 characters before it is compared with the
// own name. The line is upper case, so the lower-case own name is not found
// inside it and only the first-word test can take it.
TEST_F(AddressedToMeTest, FirstWordIsComparedCutTo127Characters) {
  SetRoster(kFullRoster);
  SetOwnName(std::string(127, 'R'));
  EXPECT_EQ(bot.IsAddressedToMe("Ann", std::string(130, 'R')), 1);
  EXPECT_EQ(bot.IsAddressedToMe("Ann", std::string(130, 'R') + " hello"), 1);
  // A word that differs within its first 127 characters is not the name.
  EXPECT_EQ(bot.IsAddressedToMe("Ann", std::string(126, 'R') + "Xrrr"), 0);
}

// An empty own name is never found inside a line: lines that would be for
// the bot if it were found are not.
TEST_F(AddressedToMeTest, EmptyOwnNameIsNeverFoundInsideALine) {
  SetRoster({"Ann", "Bob", "Cat"});
  SetOwnName("");
  bot.SetLastSpeaker("");
  EXPECT_EQ(bot.IsAddressedToMe("Ann", "i think robo is cool"), 0);
  EXPECT_EQ(bot.IsAddressedToMe("Ann", "everyone look here"), 0);
  EXPECT_EQ(bot.IsAddressedToMe("Ann", "hi all"), 0);
}

// The folded own name is kept between lines; a new name must take over at
// once, however it is set.
TEST_F(AddressedToMeTest, FollowsAChangeOfTheOwnName) {
  SetRoster(kFullRoster);
  bot.SetLastSpeaker("");
  EXPECT_EQ(bot.IsAddressedToMe("Ann", "robo, hi"), 1);
  SetOwnName("Zed");
  EXPECT_EQ(bot.IsAddressedToMe("Ann", "robo, hi"), 0);
  EXPECT_EQ(bot.IsAddressedToMe("Ann", "ZED, hi"), 1);
  std::string text = "hi zed and robo";
  EXPECT_EQ(bot.RemoveOwnName(text), "hi  and robo");
  Event("2010 NAME Robo#2");
  EXPECT_EQ(bot.IsAddressedToMe("Ann", "Zed, hi"), 0);
  EXPECT_EQ(bot.IsAddressedToMe("Ann", "ROBO#2, hi"), 1);
  text = "hi robo#2 and zed";
  EXPECT_EQ(bot.RemoveOwnName(text), "hi  and zed");
}

}  // namespace
}  // namespace vex
