// Small talk through its own interface, on a host that writes down what it
// is asked to do: the gates, what a responder does with the bot's rights,
// and what the seen list keeps of it.

#include "conversation/conversation.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

#include "conversation/addressed_to_me.h"
#include "conversation/reply_generator.h"
#include "core/format.h"
#include "support/bot_fixture.h"
#include "support/fake_platform.h"
#include "users/channel.h"
#include "users/seen_list.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;
using Lines = std::vector<std::string>;

class RecordingHost : public ConversationHost {
 public:
  explicit RecordingHost(Platform& platform) : platform_(platform) {}

  int ReplyV(int whispered, const std::string& speaker, const char* format,
             va_list arguments) override {
    lines.push_back((whispered ? "/w " + speaker + " " : speaker + ": ") +
                    FormatV(format, arguments));
    return 0;
  }
  int SendV(const char* format, va_list arguments) override {
    lines.push_back(FormatV(format, arguments));
    return 0;
  }
  int LogLimitedV(LogKind, const char* format, va_list arguments) override {
    logged.push_back(FormatV(format, arguments));
    return 1;
  }
  int HasOperatorRights() const override { return ops; }
  void BanOnOwn(const std::string& name) override { bans.push_back(name); }
  bool OutputBackedUp() override { return backedUp; }
  size_t LongestText(std::string_view) const override { return longest; }
  Platform& platform() const override { return platform_; }

  void Forget() {
    lines.clear();
    logged.clear();
    bans.clear();
  }

  int ops = 0;
  bool backedUp = false;
  size_t longest = 253;
  Lines lines;
  Lines logged;
  Lines bans;

 private:
  Platform& platform_;
};

// Public, for the table of gates below.
class ConversationTest : public ::testing::Test {
 public:
  ConversationTest() {
    TheReplyGenerator() = ReplyGenerator();
    channel.SetUniqueName("Robo");
    channel.Entered("Main");
    for (const char* name : {"Robo", "Ann", "Bob"}) {
      channel.UserShown(name, 0x10);
      seen.Add(name, 0x10, 50);
    }
  }
  ~ConversationTest() override { TheReplyGenerator() = ReplyGenerator(); }

  int Talk(const std::string& speaker, std::string text, int whispered = 1) {
    return conversation.OnTalk(speaker, text, whispered);
  }

  FakePlatform platform;
  Channel channel{platform};
  SeenList seen{platform, channel.roster()};
  Addressing addressing{channel};
  RecordingHost host{platform};
  Conversation conversation{host, seen, addressing, channel};
};

TEST_F(ConversationTest, EachGateStopsTheLineBeforeItIsAnswered) {
  struct Gate {
    const char* label;
    void (*close)(ConversationTest& t);
    bool bookedFloodTime;
  };
  const Gate kGates[] = {
      {"squelched", [](ConversationTest& t) { t.seen.SetSquelched("Ann"); },
       false},
      {"backed up", [](ConversationTest& t) { t.host.backedUp = true; }, false},
      {"chatter off", [](ConversationTest& t) { t.conversation.SetChatter(0); },
       false},
  };
  for (const Gate& gate : kGates) {
    seen.Add("Ann", 0x10, 50);
    gate.close(*this);
    const int64_t stamp = seen.Find("Ann")->stamp;
    EXPECT_EQ(Talk("Ann", "where is bob?"), 0) << gate.label;
    EXPECT_EQ(host.lines, Lines{}) << gate.label;
    EXPECT_EQ(addressing.lastSpeaker(), "") << gate.label;
    EXPECT_EQ(seen.Find("Ann")->stamp != stamp, gate.bookedFloodTime)
        << gate.label;
    // Open again for the next row.
    seen.Remove("Ann");
    host.backedUp = false;
    conversation.SetChatter(1);
  }
  // All open: answered, and Ann has the bot's attention.
  EXPECT_EQ(Talk("Ann", "Robo, where is Bob?\r\n"), 1);
  EXPECT_EQ(host.lines, Lines{"/w Ann How should i know?\r\n"});
  EXPECT_EQ(addressing.lastSpeaker(), "Ann");
}

TEST_F(ConversationTest, AFlooderIsSquelchedOnceAndNotAnswered) {
  EXPECT_TRUE(conversation.MayAnswerAsTalk("Ann"));
  EXPECT_FALSE(conversation.MayAnswerAsTalk("Ann"));
  EXPECT_EQ(seen.IsSquelched("Ann"), 1);
  EXPECT_EQ(host.logged, Lines{"Ignoring Ann for Flooding\n"});
  // Squelched now, he costs nothing more, not even a log line.
  EXPECT_EQ(Talk("Ann", "hello?"), 0);
  EXPECT_EQ(host.logged.size(), 1u);
  EXPECT_EQ(host.lines, Lines{});
}

TEST_F(ConversationTest, AbuseIsBannedWithOperatorRightsElseSquelched) {
  for (int ops : {1, 0}) {
    SCOPED_TRACE(ops);
    host.Forget();
    host.ops = ops;
    seen.Add("Eve", 0x10, 50);
    EXPECT_EQ(Talk("Eve", "fuck you robo", 0), 1);
    ASSERT_FALSE(host.lines.empty());
    EXPECT_EQ(host.lines.front().rfind("Eve: ", 0), 0u) << host.lines.front();
    if (ops) {
      EXPECT_EQ(host.bans, Lines{"Eve"});
      EXPECT_EQ(host.lines.size(), 1u);
      EXPECT_EQ(seen.IsSquelched("Eve"), 0);
    } else {
      EXPECT_EQ(host.bans, Lines{});
      EXPECT_EQ(host.lines.back(), "Eve: Eve squelched.\r\n");
      EXPECT_EQ(seen.IsSquelched("Eve"), 1);
    }
    seen.Remove("Eve");
  }
}

TEST_F(ConversationTest, EachUserIsGreetedOncePerRun) {
  EXPECT_EQ(Talk("Bob", "hi robo!"), 1);
  ASSERT_EQ(host.lines.size(), 1u);
  EXPECT_EQ(seen.IsGreeted("Bob"), 1);
  platform.Advance(60);
  // Handled, and not answered again.
  EXPECT_EQ(Talk("Bob", "hello robo"), 1);
  EXPECT_EQ(host.lines.size(), 1u);
  // A hug is an action in the channel, even when whispered.
  platform.Advance(60);
  EXPECT_EQ(Talk("Bob", "hug me please"), 1);
  ASSERT_EQ(host.lines.size(), 2u);
  EXPECT_EQ(host.lines.back().rfind("/me ", 0), 0u) << host.lines.back();
}

// The owner's answers, loaded from a file as the bot loads them.
class OwnerAnswersTest : public ConversationTest {
 protected:
  void LoadAnswers(const std::string& contents) {
    WriteFile(path, contents);
    std::string failure;
    ASSERT_TRUE(
        conversation.mutableOwnerResponses().Load(path, nullptr, &failure))
        << failure;
  }
  // One line of talk, each far enough apart that none floods.
  Lines Answer(const std::string& speaker, const std::string& text,
               int whispered) {
    host.Forget();
    platform.Advance(60);
    EXPECT_EQ(Talk(speaker, text, whispered), 1) << text;
    return host.lines;
  }

  TempDir dir;
  std::string path = dir.File("responses.txt");
};

TEST_F(OwnerAnswersTest, AnswersAfterTheBuiltInRespondersAndBeforeTheFallback) {
  // Every line of the file matches a built-in responder's line too.
  LoadAnswers(
      "hi* = owner's greeting\n"
      "*hug me* = owner's hug\n"
      "*fuck you* = owner's abuse\n"
      "*who*are*you* = owner's identity\n"
      "what is vex* = %n: a channel bot\n"
      "*tell me more* = Ask %n's owner, %n.\n");
  struct Row {
    const char* text;
    int whispered;
    // The whole answer, or, for a built-in responder's random answer, what
    // it begins with.
    const char* answer;
    bool whole;
  };
  const Row kRows[] = {
      // The greeting, hug and abuse still win.
      {"hi robo", 1, "/w Ann ", false},
      {"hug me robo", 1, "/me ", false},
      {"who are you", 0, "Ann: Who i am is not inportant...\r\n", true},
      // The owner's answer wins over the fallback, also over its answer to
      // a question, and is said in the channel as written, with %n made
      // the speaker's name.
      {"Robo, what is Vex?", 0, "Ann: a channel bot\r\n", true},
      {"what is vex, robo", 1, "/w Ann Ann: a channel bot\r\n", true},
      {"please tell me more", 0, "Ask Ann's owner, Ann.\r\n", true},
      // No line matches: the fallback, as before.
      {"what time is it", 1, "/w Ann How should i know?\r\n", true},
  };
  for (const Row& row : kRows) {
    const Lines lines = Answer("Ann", row.text, row.whispered);
    ASSERT_EQ(lines.size(), 1u) << row.text;
    if (row.whole) {
      EXPECT_EQ(lines[0], row.answer) << row.text;
    } else {
      EXPECT_EQ(lines[0].rfind(row.answer, 0), 0u) << row.text << lines[0];
      EXPECT_EQ(lines[0].find("owner's"), std::string::npos) << lines[0];
    }
  }
  // Abuse squelches: the last row, as nothing is answered after it.
  const Lines abused = Answer("Bob", "fuck you robo", 0);
  ASSERT_EQ(abused.size(), 2u);
  EXPECT_EQ(abused[1], "Bob: Bob squelched.\r\n");
}

TEST_F(OwnerAnswersTest, AReplyIsCutToTheLongestLineAndNeverSentOn) {
  LoadAnswers("long* = %n " + std::string(200, 'x') + " end\n");
  host.longest = 40;
  for (int whispered : {0, 1}) {
    const Lines lines = Answer("Ann", "long answer please", whispered);
    const std::string start = whispered ? "/w Ann Ann xxx" : "Ann xxx";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 40u + 2) << lines[0];
    EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(40), "\r\n");
  }
}

TEST_F(OwnerAnswersTest, ANameNeverMakesAReplyAServerCommand) {
  LoadAnswers("what is vex* = %n: a channel bot\nwave* = /me waves at %n\n");
  // Said in the channel, "/rejoin: a channel bot" would be a command.
  const Lines named = Answer("/rejoin", "what is vex", 0);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].find("a channel bot"), std::string::npos) << named[0];
  // Whispered, the name is only text.
  EXPECT_EQ(Answer("/rejoin", "what is vex", 1),
            Lines{"/w /rejoin /rejoin: a channel bot\r\n"});
  // The owner's own command stays his.
  EXPECT_EQ(Answer("Ann", "wave please", 0), Lines{"/me waves at Ann\r\n"});
}

TEST_F(OwnerAnswersTest, WithoutAnswersTheFallbackAnswersAsBefore) {
  // Loaded and then cleared, as when the key leaves the configuration.
  LoadAnswers("what is vex* = %n: a channel bot\n");
  conversation.mutableOwnerResponses().Clear();
  EXPECT_EQ(Answer("Ann", "what is vex", 1),
            Lines{"/w Ann How should i know?\r\n"});
}

}  // namespace
}  // namespace vex
