/*
 * Drives a bot through whole chat events and checks what it sends, logs and remembers about the
 * speaker. A shared fixture connects the bot and fills a channel; tests then feed it talk, emote
 * or whisper lines and read the output gathered since the last read. One table compares the full
 * path of a line with a direct call of the expected responder, and another sets up the conditions
 * that drop a line and checks which one wins. The remaining tests follow flooding, the backlog
 * mute and name removal over several steps. Replies that draw at random depend on the shared
 * generator, so tests rewind it, replace it or count its draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bot/chat_bot.h"
#include "conversation/reply_generator.h"
#include "core/format.h"
#include "support/bot_fixture.h"
#include "support/responder_calls.h"
#include "support/waiting_lines.h"
#include "users/user_entry.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;
using ::vex::testing::FakeConnection;

using ::vex::testing::Responder;

class TalkTest : public BotTest {
 protected:
  // The three names are relied on further down: BookAhead dereferences Ann's seen-list entry
  // without a check, and the questions ask about users who are present.
  TalkTest() {
    ConnectBot();
    EnterChannel({"Ann", "Bob", "Cat"});
  }

  // Dispatches one event line of this code from the speaker with this text.
  int From(int code, const std::string& speaker, const std::string& text) {
    // Any code other than 1004 and 1023 gets the word TALK, so a new kind of event needs its own
    // branch here.
    const char* word = code == 1004   ? "WHISPER"
                       : code == 1023 ? "EMOTE"
                                      : "TALK";
    // From(1005, "Ann", "hi Robo!") builds: 1005 TALK Ann 0010 "hi Robo!". Quotes inside the text
    // are not escaped, and one whispered example depends on that.
    return Event(Format("%d %s %s 0010 \"%s\"", code, word, speaker.c_str(),
                        text.c_str()));
  }

  // A result of -1 means that the name has no entry, so comparing two stamps does not crash for an
  // unknown user.
  int64_t StampOf(const std::string& name) {
    const UserEntry* entry = bot.seenList().Find(name);
    return entry == nullptr ? -1 : entry->stamp;
  }

  // Matches a whole log message, not a part of one.
  bool Logged(const std::string& message) {
    const std::vector<std::string> log = LogMessages();
    return std::find(log.begin(), log.end(), message) != log.end();
  }

  // Lets every waiting line leave.
  void Drain() {
    // The clock has to move between flushes because the queue is paced by time. The loop has no
    // other exit than an empty queue.
    while (bot.output().Waiting() > 0) {
      platform.Advance(2);
      bot.FlushQueue();
    }
  }
};

// The normalised text is lower case, stripped of outer blanks and punctuation, and then loses the
// bot's name once. Since the stripping comes before the removal, whatever stood next to the name
// stays: "hi Robo!" becomes "hi robo" and then "hi ", with its space.
struct Example {
  int code;  // 1005 talk, 1023 emote, 1004 whisper
  const char* line;
  const char* normalised;
  Responder responder;
  const char* answer;  // which answer of the responder, for the message
};

// GoogleTest finds this overload by its name and uses it to show the parameter when a case fails.
void PrintTo(const Example& example, std::ostream* out) {
  *out << example.code << " '" << example.line << "'";
}

// WithParamInterface is mixed in because TalkTest already brings the test base class;
// TestWithParam would add a second one.
class TalkExampleTest : public TalkTest,
                        public ::testing::WithParamInterface<Example> {};

// The line goes through the pipeline; then the responder named for it gets
// the normalised text straight, on a second bot with the generator wound
// back. Both must give the same answer.
TEST_P(TalkExampleTest, NormalisesAndHandsToTheNamedResponder) {
  const Example& example = GetParam();
  // A copy of the generator's state from before the line, used both to count the draws and to
  // replay them.
  const ReplyGenerator start = TheReplyGenerator();
  From(example.code, "Ann", example.line);
  const std::string answer = NewOutput();
  const uint64_t draws = TheReplyGenerator().Draws() - start.Draws();
  EXPECT_FALSE(answer.empty());
  EXPECT_EQ(bot.lastSpeaker(), "Ann");

  // The second bot shares the platform and commands but has its own conversation and output, so
  // nothing the first answer changed there can affect the direct call.
  testing::TestBot other{platform, commands};
  std::string none;
  other.OnUniqueName("Robo", 0, none);
  FakeConnection& otherConnection = platform.AddConnection();
  other.Connect();
  // Rewinding comes after the second bot is set up, so that any draw made while connecting cannot
  // shift the one behind the answer.
  TheReplyGenerator() = start;
  // Only code 1004 counts as a whisper; an emote is handed over like channel talk.
  const int whispered = example.code == 1004 ? 1 : 0;
  EXPECT_EQ(example.responder(other.mutableConversation(), "Ann",
                              example.normalised, whispered),
            1);
  // Equal text could come from a different path by chance, so the number of draws has to agree as
  // well.
  EXPECT_EQ(TheReplyGenerator().Draws() - start.Draws(), draws);
  // Part of the answer may have gone out and part may still be queued, so both are joined before
  // the comparison.
  std::string expected = otherConnection.sent;
  expected += testing::WaitingBytes(other.output());
  EXPECT_EQ(answer, expected) << "'" << example.line << "' should become '"
                              << example.normalised << "', " << example.answer;
}

// The place of the name can decide the answer. "Robo, are you there?" leaves ", are you there" and
// gets one of seven, while "are you there, Robo?" leaves "are you there, " and counts as a
// question. Whispers need no name at all, as the rows for "hello" and "who are you?" show.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, TalkExampleTest,
    ::testing::Values(
        Example{1005, "Robo, how are you?", ", how are you",
                &testing::AskGreeting, "how-are-you"},
        Example{1005, "hi Robo!", "hi ", &testing::AskGreeting, "greeting"},
        Example{1005, "Hey Robo", "hey ", &testing::AskGreeting, "greeting"},
        Example{1005, "Robo!", "", &testing::AskEmpty, "empty"},
        Example{1005, "robo?", "", &testing::AskEmpty, "empty"},
        Example{1005, "...robo?", "", &testing::AskEmpty, "empty"},
        Example{1005, "robo, hi", ", hi", &testing::AskFallback,
                "one of seven"},
        Example{1005, "ROBO: kiss me", ": kiss me", &testing::AskAbuse,
                "rebuke"},
        Example{1005, "Robo hug me please", " hug me please", &testing::AskHug,
                "hug"},
        Example{1005, "who are you, robo?", "who are you, ", &testing::AskAbuse,
                "who i am"},
        Example{1005, "Robo, where is Bob?", ", where is bob",
                &testing::AskFallback, "question"},
        Example{1005, "Robo, are you there?", ", are you there",
                &testing::AskFallback, "one of seven"},
        Example{1005, "are you there, Robo?", "are you there, ",
                &testing::AskFallback, "question"},
        Example{1005, "bye robo", "bye ", &testing::AskGreeting, "farewell"},
        Example{1005, "Robo: good night!", ": good night",
                &testing::AskFallback, "one of seven"},
        Example{1005, "robo robo", " robo", &testing::AskFallback,
                "one of seven"},
        Example{1023, "hi Robo!", "hi ", &testing::AskGreeting, "greeting"},
        Example{1023, "Robo hug me please", " hug me please", &testing::AskHug,
                "hug"},
        Example{1004, "Robo, how are you?", ", how are you",
                &testing::AskGreeting, "how-are-you"},
        Example{1004, "  'Hi, Robo.'  ", "hi, ", &testing::AskGreeting,
                "greeting"},
        Example{1004, "\t`\"hello\"`\t", "hello", &testing::AskGreeting,
                "greeting"},
        Example{1004, "robo robo", " robo", &testing::AskFallback,
                "one of seven"},
        // Lines that two responders would take go to the earlier one.
        Example{1005, "hi robo, hug me please", "hi , hug me please",
                &testing::AskHug, "hug before greeting"},
        Example{1005, "hi robo, kiss me", "hi , kiss me", &testing::AskAbuse,
                "rebuke before greeting"},
        Example{1005, "robo hug me please, fuck you",
                " hug me please, fuck you", &testing::AskAbuse,
                "rebuke before hug"},
        Example{1005, "hi robo, where is it", "hi , where is it",
                &testing::AskGreeting, "greeting before question"},
        Example{1004, "who are you?", "who are you", &testing::AskAbuse,
                "who i am"}));

// The gates in order: squelched, line breaks, backlog, chatter, flood. The
// text is a whispered question so that an answer needs no draw.
struct Gate {
  // Also becomes the test's name, so labels must differ from each other and hold only letters,
  // digits and spaces.
  const char* label;
  // A plain function pointer, which takes the free functions below as well as a lambda without
  // captures.
  void (*setUp)(testing::TestBot& bot, int64_t now);
  // What OnTalk returns: 1 when the line was answered, 0 when a gate dropped it.
  int result;
  // True only where the squelch drops the line, since that gate comes before the line breaks are
  // cut off.
  bool lineBreaksKept;
  // True only for an answered line. The flooding case also ends at now + 3, but there the set-up
  // wrote that stamp and the line left it alone.
  bool floodTimeBooked;
  // Holds for a user squelched beforehand and for one whom the flood gate has just squelched.
  bool squelchedAfter;
  bool backlogMutedAfter;
  bool loggedFlooding;
};

void Squelch(testing::TestBot& bot, int64_t) {
  bot.mutableSeenList().SetSquelched("Ann");
}
// Six waiting lines are the least that mute the bot; FiveWaitingLinesDoNotMute checks the other
// side of that limit.
void FillBacklog(testing::TestBot& bot, int64_t) {
  testing::QueueLines(bot.mutableOutput(), 6,
                      bot.platform().MonotonicSeconds());
}
void SquelchAndFillBacklog(testing::TestBot& bot, int64_t now) {
  Squelch(bot, now);
  FillBacklog(bot, now);
}
// Leaves the stamp an answered line would leave, now + 3, so Ann's next line in the same second
// counts as flooding.
void BookAhead(testing::TestBot& bot, int64_t now) {
  bot.mutableSeenList().Find("Ann")->stamp = now + 3;
}
void FillBacklogAndBookAhead(testing::TestBot& bot, int64_t now) {
  FillBacklog(bot, now);
  BookAhead(bot, now);
}
void SilenceChatter(testing::TestBot& bot, int64_t) { bot.SetChatter(0); }
void SilenceChatterAndBookAhead(testing::TestBot& bot, int64_t now) {
  SilenceChatter(bot, now);
  BookAhead(bot, now);
}

void PrintTo(const Gate& gate, std::ostream* out) { *out << gate.label; }

class TalkGateTest : public TalkTest,
                     public ::testing::WithParamInterface<Gate> {};

TEST_P(TalkGateTest, DropsOrAnswersInGateOrder) {
  const Gate& gate = GetParam();
  const int64_t now = platform.MonotonicSeconds();
  // Bob stands in as the previous speaker, so the check below can tell whether Ann's line replaced
  // him.
  bot.SetLastSpeaker("Bob");
  gate.setUp(bot, now);
  // Read after the set-up, because BookAhead changes the stamp itself.
  const int64_t stampBefore = StampOf("Ann");
  // Throws away what the set-up put out, such as the queued lines, so that only the reply is
  // compared later.
  NewOutput();

  // OnTalk cuts the line breaks off in the caller's own string, so the text has to be a variable
  // that can be examined afterwards.
  std::string text = "Robo, where is Bob?\r\n";
  EXPECT_EQ(bot.OnTalk("Ann", text, 1), gate.result);

  EXPECT_EQ(text, gate.lineBreaksKept ? "Robo, where is Bob?\r\n"
                                      : "Robo, where is Bob?");
  EXPECT_EQ(StampOf("Ann"), gate.floodTimeBooked ? now + 3 : stampBefore);
  EXPECT_EQ(bot.seenList().IsSquelched("Ann"), gate.squelchedAfter ? 1 : 0);
  EXPECT_EQ((bot.output().wasBackedUp() ? 1 : 0),
            gate.backlogMutedAfter ? 1 : 0);
  EXPECT_EQ(Logged("Ignoring Ann for Flooding"), gate.loggedFlooding);
  const bool answered = gate.result == 1;
  EXPECT_EQ(bot.lastSpeaker(), answered ? "Ann" : "Bob");
  EXPECT_EQ(NewOutput(), answered ? "/w Ann How should i know?\r\n" : "");
  // Holds for the dropped lines and for the answered one, so a gate that started to draw would
  // show up here.
  EXPECT_EQ(TheReplyGenerator().Draws(), 0u);
}

// Cases that combine two conditions fix the order. With a backlog and a stamp booked ahead, for
// instance, the backlog wins: the mute is set, but Ann is neither squelched nor logged as
// flooding.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, TalkGateTest,
    ::testing::Values(
        Gate{"open", [](testing::TestBot&, int64_t) {}, 1, false, true, false,
             false, false},
        Gate{"squelched", Squelch, 0, true, false, true, false, false},
        // The squelch comes first: the backlog test does not even run.
        Gate{"squelched with a backlog", SquelchAndFillBacklog, 0, true, false,
             true, false, false},
        Gate{"backlog", FillBacklog, 0, false, false, false, true, false},
        Gate{"backlog while booked ahead", FillBacklogAndBookAhead, 0, false,
             false, false, true, false},
        Gate{"chatter off", SilenceChatter, 0, false, false, false, false,
             false},
        Gate{"chatter off while booked ahead", SilenceChatterAndBookAhead, 0,
             false, false, false, false, false},
        Gate{"flooding", BookAhead, 0, false, false, true, false, true}),
    [](const ::testing::TestParamInfo<Gate>& info) {
      // GoogleTest accepts no spaces in test names, so "chatter off" turns into "chatter_off".
      std::string name = info.param.label;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// The first line books three seconds ahead; the second arrives in the same second, is dropped and
// squelches Ann.
TEST_F(TalkTest, FloodingUserIsAnsweredOnceThenIgnoredForTheRun) {
  From(1005, "Ann", "Robo, where is Bob?");
  EXPECT_EQ(NewOutput(), "Ann: How should i know?\r\n");
  From(1005, "Ann", "Robo, where is Cat?");
  EXPECT_EQ(NewOutput(), "");
  EXPECT_NE(LogText().find("Ignoring Ann for Flooding\r\n"), std::string::npos);
  EXPECT_EQ(bot.seenList().IsSquelched("Ann"), 1);

  // Ten minutes is far past the booked time, so the silence that follows can only come from the
  // squelch.
  platform.Advance(600);
  From(1005, "Ann", "Robo, where is Bob?");
  From(1023, "Ann", "Robo, where is Bob?");
  From(1004, "Ann", "where is bob");
  EXPECT_EQ(NewOutput(), "");
  const std::vector<std::string> log = LogMessages();
  // The squelch gate stops later lines before the flood gate, so the message is not logged again.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Ignoring Ann for Flooding"), 1);
  // Others are still answered.
  From(1005, "Bob", "Robo, where is Ann?");
  EXPECT_EQ(NewOutput(), "Bob: How should i know?\r\n");
}

TEST_F(TalkTest, ChatterOffBooksNoFloodTime) {
  const int64_t stamp = StampOf("Ann");
  bot.SetChatter(0);
  // The clock stands still here. If each line booked time, the second one would already squelch
  // Ann.
  for (int i = 0; i < 10; ++i) From(1005, "Ann", "Robo, where is Bob?");
  EXPECT_EQ(NewOutput(), "");
  EXPECT_EQ(StampOf("Ann"), stamp);
  EXPECT_EQ(bot.seenList().IsSquelched("Ann"), 0);

  // In the same second, once chatter is back, the user is answered.
  bot.SetChatter(1);
  From(1005, "Ann", "Robo, where is Bob?");
  EXPECT_EQ(NewOutput(), "Ann: How should i know?\r\n");
}

TEST_F(TalkTest, BacklogMuteHoldsUntilTheQueueIsEmpty) {
  // Two of the eight lines leave at once and six wait, which is just enough for the mute.
  for (int i = 0; i < 8; ++i) bot.Send("line %d\r\n", i);
  ASSERT_EQ(bot.output().Waiting(), 6);
  const int64_t stamp = StampOf("Ann");
  NewOutput();

  From(1005, "Ann", "Robo, where is Bob?");
  EXPECT_EQ(NewOutput(), "");
  EXPECT_EQ((bot.output().wasBackedUp() ? 1 : 0), 1);
  EXPECT_EQ(StampOf("Ann"), stamp);

  // Goes well below the limit of six without emptying the queue, to show that the mute does not
  // lift when the backlog merely shrinks.
  while (bot.output().Waiting() > 1) {
    platform.Advance(2);
    bot.FlushQueue();
  }
  // Read again so that the comparison covers the whisper alone and not the time spent draining.
  const int64_t stampWithOneLeft = StampOf("Ann");
  NewOutput();
  From(1004, "Ann", "where is bob");
  EXPECT_EQ(NewOutput(), "");
  EXPECT_EQ((bot.output().wasBackedUp() ? 1 : 0), 1);
  EXPECT_EQ(StampOf("Ann"), stampWithOneLeft);

  Drain();
  NewOutput();
  From(1004, "Ann", "where is bob");
  EXPECT_EQ(NewOutput(), "/w Ann How should i know?\r\n");
  EXPECT_EQ((bot.output().wasBackedUp() ? 1 : 0), 0);
}

TEST_F(TalkTest, FiveWaitingLinesDoNotMute) {
  testing::QueueLines(bot.mutableOutput(), 5, platform.monotonic);
  NewOutput();
  From(1004, "Ann", "where is bob");
  EXPECT_EQ(NewOutput(), "/w Ann How should i know?\r\n");
  EXPECT_EQ((bot.output().wasBackedUp() ? 1 : 0), 0);
}

TEST_F(TalkTest, EmoteAddsAnUnseenUserChannelTalkDoesNot) {
  // Neither line is for the bot: both end with a present user's name.
  From(1023, "Dan", "waves at Bob");
  // Eve speaks the same words as Dan, so the kind of event is what makes the difference.
  From(1005, "Eve", "waves at Bob");
  EXPECT_EQ(NewOutput(), "");
  const UserEntry* dan = bot.seenList().Find("Dan");
  ASSERT_NE(dan, nullptr);
  EXPECT_EQ(dan->flags, 0x10);
  EXPECT_EQ(bot.seenList().Find("Eve"), nullptr);

  // Addressed channel talk is answered, and still adds nobody.
  From(1005, "Eve", "Robo, where is Bob?");
  // Eve has no entry to hold a flood stamp, and the reply must come all the same.
  EXPECT_EQ(NewOutput(), "Eve: How should i know?\r\n");
  EXPECT_EQ(bot.seenList().Find("Eve"), nullptr);
}

// Only the first match goes, and it need not be a whole word: with the name "RoBo", "roboto"
// becomes "to".
TEST_F(TalkTest, OwnNameIsRemovedOnceWhateverItsCase) {
  std::string text = "hello robo, robo and ROBO";
  EXPECT_EQ(bot.RemoveOwnName(text), "hello , robo and ROBO");
  text = "nothing here";
  EXPECT_EQ(bot.RemoveOwnName(text), "nothing here");
  SetOwnName("RoBo");
  text = "roboto";
  EXPECT_EQ(bot.RemoveOwnName(text), "to");
  // The text ends at its first NUL, as for FindText.
  text = std::string("hi\0roboto", 10);
  // The explicit length keeps the bytes after the NUL, and the 10 includes the literal's own
  // terminator. The name behind the NUL is not found, and the string must come back at full
  // length.
  EXPECT_EQ(bot.RemoveOwnName(text), std::string("hi\0roboto", 10));
  SetOwnName("");
  text = "robo";
  EXPECT_EQ(bot.RemoveOwnName(text), "robo");
}

// The hug goes out as an action in the channel although it was asked for in a whisper, so no "/w
// Ann" appears.
TEST_F(TalkTest, WhisperedHugIsAnActionInTheChannel) {
  ReplyGenerator hugs;
  // RandomBelow(2) of a word below 2^30 is 0.
  std::fill(std::begin(hugs.shuffleTable), std::end(hugs.shuffleTable),
            uint32_t{1} << 29);
  TheReplyGenerator() = hugs;
  From(1004, "Ann", "hug me please");
  EXPECT_EQ(NewOutput(), "/me Hugs Ann.\r\n");
  EXPECT_EQ(TheReplyGenerator().Draws(), 1u);
}

}  // namespace
}  // namespace vex
