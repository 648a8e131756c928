// Small talk through its own interface, on a host that writes down what it
// is asked to do: the gates, what a responder does with the bot's rights,
// and what the seen list keeps of it.

#include "conversation/conversation.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "conversation/addressed_to_me.h"
#include "conversation/reply_generator.h"
#include "core/format.h"
#include "support/fake_platform.h"
#include "users/channel.h"
#include "users/seen_list.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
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
  Platform& platform() const override { return platform_; }

  void Forget() {
    lines.clear();
    logged.clear();
    bans.clear();
  }

  int ops = 0;
  bool backedUp = false;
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

}  // namespace
}  // namespace vex
