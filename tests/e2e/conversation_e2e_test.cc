// Small talk end to end: channel talk and whispers go in as server event
// lines, the bot's answers come back on the wire.

#include <regex>
#include <string>

#include "e2e/e2e_support.h"
#include "gtest/gtest.h"

namespace vex::e2e {
namespace {

// Starts the bot against `server`, waits for its login and puts it in the
// channel "Main" with Ann, Bob and Cat.
void StartInChannel(ScriptedServer& server, BotProcess& bot) {
  ASSERT_TRUE(server.listening()) << server.error();
  bot.WriteFile("Vex.cfg", BasicConfig(server.address()));
  bot.WriteFile("users.lst", "");
  ASSERT_TRUE(bot.Start()) << bot.error();
  ASSERT_TRUE(server.WaitForConnections(1, kPromptly));
  ASSERT_TRUE(server.ConfirmLogin(0));
  ASSERT_TRUE(server.WaitForText(0, "/join Main\r\n", kPromptly));
  ASSERT_TRUE(server.SendLines(
      0, {"1007 CHANNEL \"Main\"", "1001 USER Robo 0000 [CHAT]",
          "1001 USER Ann 0010 [CHAT]", "1001 USER Bob 0010 [CHAT]",
          "1001 USER Cat 0010 [CHAT]"}));
}

// Whispered questions always get the same answer, so one serves to mark a
// point in the bot's output: lines leave in order, so whatever the bot said
// before it has arrived once the answer has.
constexpr char kMarkerQuestion[] = "1004 WHISPER Bob 0010 \"what time is it\"";
constexpr char kMarkerAnswer[] = "/w Bob How should i know?\r\n";

TEST(ConversationE2eTest, GreetsOnceInChannel) {
  ScriptedServer server("127.0.0.6");
  BotProcess bot;
  ASSERT_NO_FATAL_FAILURE(StartInChannel(server, bot));

  ASSERT_TRUE(server.SendLines(0, {"1005 TALK Ann 0010 \"hi Robo\""}));
  const std::optional<std::string> greeting =
      server.WaitForLine(0, "Ann: ", kPromptly);
  ASSERT_TRUE(greeting.has_value()) << Printable(server.Received(0));
  static const std::regex kGreetings(
      "Ann: (Hi, Ann - How are you\\?|SuP Ann\\?|"
      "GO0D (morning|afternoon|evening), Ann|HaiL Ann!)\r\n");
  EXPECT_TRUE(std::regex_match(*greeting, kGreetings)) << Printable(*greeting);

  // A second greeting, well after the flood limit, gets no answer.
  std::this_thread::sleep_for(seconds(3));
  ASSERT_TRUE(server.SendLines(
      0, {"1005 TALK Ann 0010 \"hello Robo\"", kMarkerQuestion}));
  ASSERT_TRUE(server.WaitForText(0, kMarkerAnswer, kPromptly))
      << Printable(server.Received(0));
  EXPECT_EQ(server.CountLines(0, "Ann: "), 1u) << Printable(server.Received(0));
}

TEST(ConversationE2eTest, AnswersWhisperedQuestionByWhisper) {
  ScriptedServer server("127.0.0.7");
  BotProcess bot;
  ASSERT_NO_FATAL_FAILURE(StartInChannel(server, bot));

  // Talk between others, not meant for the bot, comes first and must stay
  // unanswered.
  ASSERT_TRUE(
      server.SendLines(0, {"1005 TALK Ann 0010 \"hi Bob\"",
                           "1004 WHISPER Bob 0010 \"what time is it\""}));
  const std::optional<std::string> answer =
      server.WaitForLine(0, "/w Bob ", kPromptly);
  ASSERT_TRUE(answer.has_value()) << Printable(server.Received(0));
  EXPECT_EQ(*answer, "/w Bob How should i know?\r\n");
  EXPECT_EQ(server.CountLines(0, "Ann: "), 0u) << Printable(server.Received(0));
  EXPECT_EQ(server.CountLines(0, "Bob: "), 0u) << Printable(server.Received(0));
}

TEST(ConversationE2eTest, SquelchesFloodingUserForGood) {
  ScriptedServer server("127.0.0.8");
  BotProcess bot;
  ASSERT_NO_FATAL_FAILURE(StartInChannel(server, bot));

  // Two lines for the bot in one write: the second comes within the same
  // second as the first.
  ASSERT_TRUE(server.SendLines(
      0, {"1005 TALK Cat 0010 \"Robo, where is Bob?\"",
          "1005 TALK Cat 0010 \"who are you, Robo?\"", kMarkerQuestion}));
  ASSERT_TRUE(server.WaitForText(0, kMarkerAnswer, kPromptly))
      << Printable(server.Received(0));
  EXPECT_TRUE(bot.WaitForLog("Ignoring Cat for Flooding", kPromptly))
      << bot.Log();
  const std::string received = server.Received(0);
  EXPECT_EQ(server.CountLines(0, "Cat: "), 1u) << Printable(received);
  EXPECT_NE(received.find("Cat: How should i know?\r\n"), std::string::npos)
      << Printable(received);

  // Long after the flood limit has passed, Cat is still ignored.
  std::this_thread::sleep_for(seconds(3));
  ASSERT_TRUE(server.SendLines(
      0, {"1005 TALK Cat 0010 \"Robo, where is Ann?\"", kMarkerQuestion}));
  ASSERT_TRUE(server.WaitForLineCount(0, kMarkerAnswer, 2, kPromptly))
      << Printable(server.Received(0));
  EXPECT_EQ(server.CountLines(0, "Cat: "), 1u) << Printable(server.Received(0));
}

}  // namespace
}  // namespace vex::e2e
