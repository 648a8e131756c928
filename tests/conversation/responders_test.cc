#include "conversation/responders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bot/chat_bot.h"
#include "conversation/reply_generator.h"
#include "support/bot_fixture.h"
#include "support/responder_calls.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;

// The kinds of answer, each with the responder that gives it.
enum class Kind {
  kEmpty,      // RespondEmpty
  kRebuke,     // RespondAbuse, abusive line
  kWhoAmI,     // RespondAbuse, "who are you"
  kIdentity,   // RespondAbuse, "what are you" / "are you a bot"
  kHug,        // RespondHug
  kGreeting,   // RespondGreeting, greeting
  kFarewell,   // RespondGreeting, farewell
  kHowAreYou,  // RespondGreeting, how-are-you
  kQuestion,   // RespondFallback, question
  kChatter,    // RespondFallback, one of seven
};

using ::vex::testing::Responder;

// The responders in the order the talk pipeline tries them.
const Responder kChain[] = {&testing::AskEmpty, &testing::AskAbuse,
                            &testing::AskHug, &testing::AskGreeting,
                            &testing::AskFallback};

int ChainPosition(Kind kind) {
  switch (kind) {
    case Kind::kEmpty:
      return 0;
    case Kind::kRebuke:
    case Kind::kWhoAmI:
    case Kind::kIdentity:
      return 1;
    case Kind::kHug:
      return 2;
    case Kind::kGreeting:
    case Kind::kFarewell:
    case Kind::kHowAreYou:
      return 3;
    case Kind::kQuestion:
    case Kind::kChatter:
      return 4;
  }
  return -1;
}

// How many canned answers the kind chooses from; 0 when it draws nothing.
int Choices(Kind kind) {
  switch (kind) {
    case Kind::kEmpty:
    case Kind::kGreeting:
      return 4;
    case Kind::kRebuke:
    case Kind::kFarewell:
      return 3;
    case Kind::kHug:
    case Kind::kHowAreYou:
      return 2;
    case Kind::kChatter:
      return 7;
    case Kind::kWhoAmI:
    case Kind::kIdentity:
    case Kind::kQuestion:
      return 0;
  }
  return 0;
}

// A generator whose next draw of RandomBelow(n) gives `value`: every table
// word lies in the middle of that value's share of the range.
ReplyGenerator GeneratorDrawing(int value, int n) {
  ReplyGenerator generator;
  const uint32_t word = static_cast<uint32_t>(
      ((2 * static_cast<uint64_t>(value) + 1) << 31) / (2 * n));
  std::fill(std::begin(generator.shuffleTable),
            std::end(generator.shuffleTable), word);
  return generator;
}

// The value a start-up generator gives for RandomBelow(n) after `draws`
// earlier draws.
int PredictedDraw(uint64_t draws, int n) {
  ReplyGenerator generator;
  for (uint64_t i = 0; i < draws; ++i) generator.NextRandom();
  return generator.RandomBelow(n);
}

// Every answer to Ann, byte for byte, for each value drawn. Value -1 marks
// the answers that draw nothing. A rebuke without operator rights is
// followed by the squelch notice.
struct Answer {
  Kind kind;
  int value;
  const char* text;  // a normalised line that gets this kind of answer
  int whispered;
  const char* output;
};

const Answer kAnswers[] = {
    {Kind::kEmpty, 0, "", 0, "Ann: HuH?\r\n"},
    {Kind::kEmpty, 1, "", 0, "Ann: You don't say!\r\n"},
    {Kind::kEmpty, 2, "", 0, "Ann: Could you reprase that, Ann?\r\n"},
    {Kind::kEmpty, 3, "", 0, "Ann: Hey, Speak up Ann, I can't hear ya.\r\n"},
    {Kind::kRebuke, 0, "kiss me", 0,
     "Ann: You fucker dont say that stuff,Ann\r\nAnn: Ann squelched.\r\n"},
    {Kind::kRebuke, 1, "kiss me", 0,
     "Ann: My My, Such a potty-Mouth!!\nAnn: Ann squelched.\r\n"},
    {Kind::kRebuke, 2, "kiss me", 0,
     "Ann: Someone should wash your mouth out with soap!\r\n"
     "Ann: Ann squelched.\r\n"},
    {Kind::kWhoAmI, -1, "who are you", 0,
     "Ann: Who i am is not inportant...\r\n"},
    {Kind::kIdentity, -1, "are you a bot", 0,
     "Ann: I am a Gloam bot made by: Tarnwick   \r\n"},
    {Kind::kHug, 0, "hug me please", 0, "/me Hugs Ann.\r\n"},
    {Kind::kHug, 1, "hug me please", 0, "/me Shakes Ann's hand, instead.\r\n"},
    {Kind::kGreeting, 0, "hi", 0, "Ann: Hi, Ann - How are you?\r\n"},
    {Kind::kGreeting, 1, "hi", 0, "Ann: SuP Ann?\r\n"},
    // The fixture's clock stands at 09:05.
    {Kind::kGreeting, 2, "hi", 0, "Ann: GO0D morning, Ann\r\n"},
    {Kind::kGreeting, 3, "hi", 0, "Ann: HaiL Ann!\r\n"},
    {Kind::kFarewell, 0, "bye", 0, "Ann: Bye, Ann!\r\n"},
    {Kind::kFarewell, 1, "bye", 0, "Ann: See ya, Ann!\r\n"},
    {Kind::kFarewell, 2, "bye", 0,
     "Ann: Later, Ann - Nice chatting with you!\r\n"},
    {Kind::kHowAreYou, 0, " how are you", 0, "Ann: Do you care? =) \r\n"},
    {Kind::kHowAreYou, 1, " how are you", 0,
     "Ann: Just fine, Ann, Thanx!.\r\n"},
    {Kind::kQuestion, -1, "where is bob", 0, "Ann: How should i know?\r\n"},
    {Kind::kChatter, 0, "i like pie", 0, "Ann: Please go on, Ann.\r\n"},
    {Kind::kChatter, 1, "i like pie", 0, "Ann: Oh, Really? Do TeLL!\r\n"},
    {Kind::kChatter, 2, "i like pie", 0,
     "Ann: Maybe i'm a little slow, But I dont  understand what you "
     "mean.\r\n"},
    {Kind::kChatter, 3, "i like pie", 0,
     "Ann: That's fascinating, Ann! Tell me more!!\r\n"},
    {Kind::kChatter, 4, "i like pie", 0,
     "Ann: What are you talking about?\r\n"},
    {Kind::kChatter, 5, "i like pie", 0,
     "Ann: I must have missed something...\r\n"},
    {Kind::kChatter, 6, "i like pie", 0,
     "Ann: I just don't get what you're saying, Ann\r\n"},
    // Whispered, every answer line is a whisper; a hug stays in the channel.
    {Kind::kEmpty, 2, "", 1, "/w Ann Could you reprase that, Ann?\r\n"},
    {Kind::kRebuke, 1, "kiss me", 1,
     "/w Ann My My, Such a potty-Mouth!!\n/w Ann Ann squelched.\r\n"},
    {Kind::kWhoAmI, -1, "who are you", 1,
     "/w Ann Who i am is not inportant...\r\n"},
    {Kind::kHug, 0, "hug me please", 1, "/me Hugs Ann.\r\n"},
    {Kind::kGreeting, 3, "hi", 1, "/w Ann HaiL Ann!\r\n"},
    {Kind::kFarewell, 1, "bye", 1, "/w Ann See ya, Ann!\r\n"},
    {Kind::kHowAreYou, 0, " how are you", 1, "/w Ann Do you care? =) \r\n"},
    {Kind::kQuestion, -1, "where is bob", 1, "/w Ann How should i know?\r\n"},
    {Kind::kChatter, 4, "i like pie", 1,
     "/w Ann What are you talking about?\r\n"},
};

// The answer in the channel of this kind for this drawn value.
std::string ChannelAnswer(Kind kind, int value) {
  for (const Answer& answer : kAnswers) {
    if (answer.kind == kind && answer.value == value && !answer.whispered) {
      return answer.output;
    }
  }
  ADD_FAILURE() << "no answer listed for kind " << static_cast<int>(kind)
                << " value " << value;
  return {};
}

class RespondersTest : public BotTest {
 protected:
  RespondersTest() {
    ConnectBot();
    EnterChannel({"Ann", "Bob", "Cat"});
  }

  int Respond(Kind kind, const std::string& speaker, const std::string& text,
              int whispered) {
    return kChain[ChainPosition(kind)](bot.mutableConversation(), speaker, text,
                                       whispered);
  }

  uint64_t Draws() { return TheReplyGenerator().Draws(); }
};

TEST_F(RespondersTest, AnswersEachDrawnValueWithItsReply) {
  for (const Answer& answer : kAnswers) {
    const int n = Choices(answer.kind);
    TheReplyGenerator() =
        n == 0 ? ReplyGenerator() : GeneratorDrawing(answer.value, n);
    // Squelch and greeting marks of earlier rows must not matter.
    bot.mutableSeenList().Remove("Ann");
    NewOutput();
    EXPECT_EQ(Respond(answer.kind, "Ann", answer.text, answer.whispered), 1)
        << answer.output;
    EXPECT_EQ(NewOutput(), answer.output);
    EXPECT_EQ(Draws(), n == 0 ? 0u : 1u) << answer.output;
    // Keep the backlog short so every answer is seen whole.
    platform.Advance(60);
    bot.FlushQueue();
  }
}

struct Handling {
  const char* text;
  Kind kind;
};

void PrintTo(const Handling& handling, std::ostream* out) {
  *out << "'" << handling.text << "'";
}

class ResponderChoiceTest : public RespondersTest,
                            public ::testing::WithParamInterface<Handling> {};

// The named responder handles the line with the answer that the start-up
// generator picks; every responder before it passes the line on without a
// word and without drawing.
TEST_P(ResponderChoiceTest, HandledByTheNamedResponder) {
  const Handling& row = GetParam();
  const int position = ChainPosition(row.kind);
  for (int i = 0; i < position; ++i) {
    EXPECT_EQ(kChain[i](bot.mutableConversation(), "Ann", row.text, 0), 0)
        << "responder " << i;
  }
  EXPECT_EQ(NewOutput(), "");
  EXPECT_EQ(Draws(), 0u);

  EXPECT_EQ(Respond(row.kind, "Ann", row.text, 0), 1);
  const int n = Choices(row.kind);
  EXPECT_EQ(NewOutput(),
            ChannelAnswer(row.kind, n == 0 ? -1 : PredictedDraw(0, n)));
  EXPECT_EQ(Draws(), n == 0 ? 0u : 1u);
  const std::vector<std::string> log = LogMessages();
  const bool loggedEmpty =
      std::find(log.begin(), log.end(), "NULL input from Ann.") != log.end();
  EXPECT_EQ(loggedEmpty, row.kind == Kind::kEmpty);
}

INSTANTIATE_TEST_SUITE_P(
    NormalisedTexts, ResponderChoiceTest,
    ::testing::Values(
        Handling{"", Kind::kEmpty}, Handling{"   ", Kind::kEmpty},
        Handling{"kiss me", Kind::kRebuke},
        Handling{"show me your cock", Kind::kRebuke},
        Handling{"fuck you", Kind::kRebuke}, Handling{"fuck", Kind::kChatter},
        Handling{"who are you", Kind::kWhoAmI},
        Handling{"what are you doing", Kind::kIdentity},
        Handling{"are you a bot", Kind::kIdentity},
        Handling{"hug me", Kind::kChatter},
        Handling{"hug me please", Kind::kHug}, Handling{"hi", Kind::kGreeting},
        Handling{"hii", Kind::kGreeting}, Handling{"hi ", Kind::kGreeting},
        Handling{"hi there", Kind::kGreeting},
        Handling{"hello, how are you", Kind::kGreeting},
        Handling{"hiya", Kind::kChatter}, Handling{", hi", Kind::kChatter},
        Handling{"see you later", Kind::kFarewell},
        Handling{"good night", Kind::kFarewell},
        Handling{"bye bye", Kind::kFarewell}, Handling{"later", Kind::kChatter},
        Handling{"goodnight", Kind::kChatter},
        Handling{" how are you", Kind::kHowAreYou},
        Handling{"how are you", Kind::kChatter},
        Handling{"where is bob", Kind::kQuestion},
        Handling{"can you see it", Kind::kQuestion},
        Handling{"i like pie", Kind::kChatter},
        // The rest of the pattern lists.
        Handling{" embrace me now", Kind::kHug},
        Handling{"embrace me now", Kind::kChatter},
        Handling{" take me in your arms", Kind::kHug},
        Handling{" wrap me in your arms", Kind::kHug},
        Handling{"sup", Kind::kGreeting},
        Handling{"howdy, folks", Kind::kGreeting},
        Handling{"hail there", Kind::kGreeting},
        Handling{"hey", Kind::kGreeting}, Handling{"ciao", Kind::kFarewell},
        Handling{"goodbye, all", Kind::kFarewell},
        Handling{"cya later, ann", Kind::kFarewell},
        Handling{"see you later alligator", Kind::kFarewell},
        Handling{"byee", Kind::kFarewell},
        Handling{" how you doing", Kind::kHowAreYou},
        Handling{" how you feel today", Kind::kHowAreYou}));

TEST_F(RespondersTest, AbuseBansWithOperatorRightsAndSquelchesWithout) {
  struct Case {
    const char* label;
    int32_t botFlags;
    const char* speaker;
    const char* output;
    bool squelched;
  };
  // The rebuke is forced to "My My ..." in every row.
  const Case kCases[] = {
      {"operator", 0x02, "Ann",
       "Ann: My My, Such a potty-Mouth!!\n/ban Ann\r\n", false},
      {"operator, flag 4", 0x04, "Ann",
       "Ann: My My, Such a potty-Mouth!!\n/ban Ann\r\n", false},
      {"no rights", 0x10, "Ann",
       "Ann: My My, Such a potty-Mouth!!\nAnn: Ann squelched.\r\n", true},
      // Told, but there is no entry to mark.
      {"unseen speaker", 0x10, "Zed",
       "Zed: My My, Such a potty-Mouth!!\nZed: Zed squelched.\r\n", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    bot.mutableSeenList().Clear();
    EnterChannel({"Ann", "Bob", "Cat"}, c.botFlags);
    TheReplyGenerator() = GeneratorDrawing(1, 3);
    NewOutput();
    EXPECT_EQ(
        testing::AskAbuse(bot.mutableConversation(), c.speaker, "fuck off", 0),
        1);
    EXPECT_EQ(NewOutput(), c.output);
    EXPECT_EQ(bot.seenList().IsSquelched(c.speaker), c.squelched ? 1 : 0);
    EXPECT_EQ(bot.seenList().Find(c.speaker) != nullptr,
              std::string(c.speaker) == "Ann");
    platform.Advance(60);
    bot.FlushQueue();
  }
}

// Channel talk adds nobody to the seen list, so an abusive stranger is told
// of a squelch that leaves nothing behind: the next line is answered.
TEST_F(RespondersTest, UnseenAbusiveSpeakerIsNotIgnoredAfterwards) {
  TheReplyGenerator() = GeneratorDrawing(2, 3);
  Event("1005 TALK Zed 0010 \"robo, kiss me\"");
  EXPECT_EQ(NewOutput(),
            "Zed: Someone should wash your mouth out with soap!\r\n"
            "Zed: Zed squelched.\r\n");
  EXPECT_EQ(bot.seenList().Find("Zed"), nullptr);
  platform.Advance(60);
  bot.FlushQueue();
  Event("1005 TALK Zed 0010 \"robo, where is it\"");
  EXPECT_EQ(NewOutput(), "Zed: How should i know?\r\n");
}

TEST_F(RespondersTest, GreetsASeenUserOnce) {
  ASSERT_EQ(testing::AskGreeting(bot.mutableConversation(), "Ann", "hi", 0), 1);
  EXPECT_EQ(NewOutput(), ChannelAnswer(Kind::kGreeting, PredictedDraw(0, 4)));
  EXPECT_EQ(bot.seenList().IsGreeted("Ann"), 1);

  for (const char* again : {"hi", "hello there", "sup"}) {
    EXPECT_EQ(testing::AskGreeting(bot.mutableConversation(), "Ann", again, 0),
              1)
        << again;
  }
  EXPECT_EQ(NewOutput(), "");
  EXPECT_EQ(Draws(), 1u);

  // Farewells and how-are-you are still answered.
  EXPECT_EQ(testing::AskGreeting(bot.mutableConversation(), "Ann", "bye", 0),
            1);
  EXPECT_EQ(NewOutput(), ChannelAnswer(Kind::kFarewell, PredictedDraw(1, 3)));
}

TEST_F(RespondersTest, GreetsAnUnseenSpeakerEveryTime) {
  for (uint64_t draws = 0; draws < 3; ++draws) {
    TheReplyGenerator() = GeneratorDrawing(3, 4);
    EXPECT_EQ(testing::AskGreeting(bot.mutableConversation(), "Zed", "hi", 0),
              1);
    EXPECT_EQ(NewOutput(), "Zed: HaiL Zed!\r\n") << "greeting " << draws;
    EXPECT_EQ(Draws(), 1u);
  }
  EXPECT_EQ(bot.seenList().Find("Zed"), nullptr);
}

TEST_F(RespondersTest, GreetingNamesTheTimeOfDay) {
  struct Case {
    int hour;
    int minute;
    const char* output;
  };
  const Case kCases[] = {
      {0, 0, "Zed: GO0D morning, Zed\r\n"},
      {11, 59, "Zed: GO0D morning, Zed\r\n"},
      {12, 0, "Zed: GO0D afternoon, Zed\r\n"},
      {16, 59, "Zed: GO0D afternoon, Zed\r\n"},
      {17, 0, "Zed: GO0D evening, Zed\r\n"},
      {23, 59, "Zed: GO0D evening, Zed\r\n"},
  };
  for (const Case& c : kCases) {
    platform.SetWallClock(2026, 12, 7, c.hour, c.minute, 0);
    TheReplyGenerator() = GeneratorDrawing(2, 4);
    EXPECT_EQ(testing::AskGreeting(bot.mutableConversation(), "Zed", "hi", 0),
              1);
    EXPECT_EQ(NewOutput(), c.output) << c.hour << ":" << c.minute;
    platform.Advance(60);
    bot.FlushQueue();
  }
}

// Lines that only the later tests of IsAbusive catch, and lines just short
// of them.
TEST(IsAbusiveTest, LaterTests) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case kCases[] = {
      // "*creat*with*back*", only when the line holds "you" or "lets".
      {"lets create something with our backs", 1},
      {"can you create it with your back", 1},
      {"create something with our backs", 0},
      {"let's create something with our backs", 0},
      // "*boink* me*".
      {"boink me", 1},
      {"boinkme", 0},
      {"boink\tme", 0},
      // A request word together with a rude word.
      {"show me your cock", 1},
      {"show us your behind", 1},
      {"lick my nipple", 1},
      {"touch my breast", 1},
      {"your tits", 1},
      {"your ass", 1},
      {"your bass", 0},
      {"yourtits", 0},
      {"show me the way", 0},
      {"nice cock", 0},
      // "*fuck~*": the word with a blank behind it.
      {"fuck this", 1},
      {"what the fuck is this", 1},
      {"fuck, this", 0},
      {"fuck", 0},
      {"fucking hell", 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsAbusive(c.text), c.expected) << "'" << c.text << "'";
  }
}

// Any request word together with any rude word, in any order; either alone
// is harmless.
TEST(IsAbusiveTest, RequestTogetherWithRudeWord) {
  const char* const kRequests[] = {"show me", "show us", "your", "touch my",
                                   "lick my"};
  const char* const kRudeWords[] = {"nipple", "tit",  "breast", "pussy",
                                    "ass",    "cunt", "behind", "derrier",
                                    "cock",   "dick"};
  for (const char* request : kRequests) {
    EXPECT_EQ(IsAbusive((std::string(request) + " the pie").c_str()), 0)
        << request;
    for (const char* rude : kRudeWords) {
      const std::string text = std::string(request) + " " + rude;
      EXPECT_EQ(IsAbusive(text.c_str()), 1) << "'" << text << "'";
      const std::string reversed = std::string("a ") + rude + " " + request;
      EXPECT_EQ(IsAbusive(reversed.c_str()), 1) << "'" << reversed << "'";
    }
  }
  for (const char* rude : kRudeWords) {
    const std::string text = std::string("a ") + rude;
    EXPECT_EQ(IsAbusive(text.c_str()), 0) << "'" << text << "'";
  }
}

// Four patterns hold a literal blank, which takes exactly one blank, where a
// '~' would take any number. Where a '*' follows the blank it swallows any
// further blanks, so only "with me" shows the difference.
TEST(IsAbusiveTest, LiteralBlankTakesExactlyOneBlank) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case kCases[] = {
      {"make out with me", 1},    {"make out with  me", 0},
      {"make out withme", 0},     {"give me fuck", 1},
      {"give mefuck", 0},         {"debase yourself, now", 1},
      {"debase yourself,now", 0}, {"boink me", 1},
      {"boink  me", 1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsAbusive(c.text), c.expected) << "'" << c.text << "'";
  }
}

TEST(IsAbusiveTest, PatternListExamples) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case kCases[] = {
      {"kiss me", 1},
      {"would you kiss me please", 1},
      {"marry me", 1},
      {"eat me", 1},
      {"you can eat my shorts", 1},
      {"kneel", 1},
      {"please kneel", 1},
      {"kneeling", 0},
      {"i like pie", 0},
      {"what are you doing", 0},
      {"", 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsAbusive(c.text), c.expected) << "'" << c.text << "'";
  }
}

TEST(IsQuestionTest, PrefixesWordsAndOwnName) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case kCases[] = {
      {"are you there", 1},
      {"can you see it", 1},
      {"will you stay", 1},
      {"would you mind", 1},
      {"are you", 0},
      {" are you there", 0},
      {"so are you there", 0},
      {"where is bob", 1},
      {"tell me what it is", 1},
      {"who is that", 1},
      {"when is it", 1},
      {"why not", 1},
      {"do you like pie", 1},
      {"what", 0},
      {"tell me why", 0},
      {"somewhat big", 1},
      {"how are you", 0},
      {"i like pie", 0},
      {"", 0},
      // A first word that is the bot's name is passed over.
      {"robo, are you there", 1},
      {"ROBO are you there", 1},
      {"robo", 0},
      {"robo!!", 0},
      {"roboto are you there", 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsQuestion(c.text, "Robo"), c.expected) << "'" << c.text << "'";
  }
  EXPECT_EQ(IsQuestion(nullptr, "Robo"), 0);
}

}  // namespace
}  // namespace vex
