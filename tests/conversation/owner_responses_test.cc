// The owner's answers file: which lines are taken, which line answers a
// text, and what one text may cost.

#include "conversation/owner_responses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "core/wildcard_match.h"
#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;

// Each test writes an answers file into a temporary directory, loads it into one OwnerResponses
// object and checks the held lines, the notes on skipped lines, or the reply a text gets. Load
// must come before Answer, and a successful second Load replaces what the first one held. A failed
// load leaves the held responses in place, which the last test depends on.
class OwnerResponsesTest : public ::testing::Test {
 protected:
  // Loads `contents` as the file; the notes go to `notes`.
  bool Load(const std::string& contents) {
    // Notes and failure are emptied first, so after a second Load in one test they describe that
    // load alone.
    WriteFile(path, contents);
    notes.clear();
    failure.clear();
    return responses.Load(
        path, [&](const std::string& note) { notes.push_back(note); },
        &failure);
  }
  // An empty result means that no line matched. It cannot be mistaken for a reply, because a line
  // with nothing after its '=' is skipped on loading.
  std::string Answer(const std::string& text) const {
    const auto* found = responses.Find(text);
    return found == nullptr ? "" : found->reply;
  }

  // Must stay declared before path: members are initialised in declaration order, and path's
  // initialiser calls dir.File.
  TempDir dir;
  std::string path = dir.File("responses.txt");
  OwnerResponses responses;
  std::vector<std::string> notes;
  std::string failure;
};

TEST_F(OwnerResponsesTest, TakesPatternAndReplyAndSaysWhatItSkips) {
  ASSERT_TRUE(
      Load("\xEF\xBB\xBF; the owner's answers\n"
           "what is vex* = %n: a channel bot\n"
           "\n"
           "  who made you*=  My owner did.  \n"
           "a\\=b* = equals\n"
           "no separator here\n"
           " = no pattern\n"
           "hello* =\n" +
           std::string(128, 'p') + " = too long a pattern\n" +
           "x = " + std::string(256, 'r') + "\n" + std::string(600, 'L') +
           "\n" + "cr* = one\rtwo\r\n" + "last* = still read\r\n"));
  ASSERT_EQ(responses.size(), 4u);
  const auto& all = responses.responses();
  EXPECT_EQ(all[0].pattern, "what is vex*");
  EXPECT_EQ(all[0].reply, "%n: a channel bot");
  EXPECT_EQ(all[0].line, 2);
  EXPECT_EQ(all[1].pattern, "who made you*");
  EXPECT_EQ(all[1].reply, "My owner did.");
  // The backslash keeps the '=' from splitting the line and stays in the held pattern, where the
  // matcher reads it as a quote.
  EXPECT_EQ(all[2].pattern, "a\\=b*");
  // A CR LF ends a line as a LF does.
  EXPECT_EQ(all[3].line, 13);
  EXPECT_EQ(all[3].reply, "still read");
  const std::string p = path;
  EXPECT_EQ(
      notes,
      (std::vector<std::string>{
          "Skipped " + p + " line 6: no '=' between a pattern and a reply.",
          "Skipped " + p + " line 7: no pattern before '='.",
          "Skipped " + p + " line 8: no reply after '='.",
          "Skipped " + p +
              " line 9: the pattern is longer than 127 "
              "characters.",
          "Skipped " + p +
              " line 10: the reply is longer than 255 "
              "characters.",
          "Skipped " + p + " line 11: longer than 511 characters.",
          // It would leave as two lines.
          "Skipped " + p + " line 12: it holds a carriage return inside.",
      }));
}

TEST_F(OwnerResponsesTest, TheFirstMatchingLineAnswers) {
  ASSERT_TRUE(
      Load("what is vex* = first\n"
           "*vex* = second\n"
           "hi = greeting\n"
           "a\\=b* = equals\n"
           "* = anything\n"));
  struct Case {
    const char* text;
    const char* reply;
  };
  const Case kCases[] = {
      {"what is vex", "first"},
      {"WHAT IS VEX, really", "first"},
      {"tell me about vex", "second"},
      {"hi", "greeting"},
      {"hii", "greeting"},  // the responders' rule for a last letter
      {"a=b and more", "equals"},
      {"nothing in particular", "anything"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Answer(c.text), c.reply) << c.text;

  // The new file has no catch-all, so a text that fits nothing finds no response.
  ASSERT_TRUE(Load("what is vex* = first\n"));
  EXPECT_EQ(Answer("what is it"), "");
  EXPECT_EQ(OwnerResponses::ReplyFor(responses.responses()[0], "Ann"), "first");
}

TEST_F(OwnerResponsesTest, FindsWhatTryingEveryLineWouldFind) {
  // Patterns and texts over a few letters, so that they meet often; the
  // index must never hide the first line that matches.
  std::mt19937 random(7);
  const std::string kBytes = "abAB *?%\\=";
  // Gives 1 to `longest` characters. Taking remainders of a generator with a fixed seed, rather
  // than using a library distribution, makes the same cases on every platform.
  auto draw = [&](const std::string& from, size_t longest) {
    std::string text;
    const size_t length = 1 + random() % longest;
    for (size_t i = 0; i < length; ++i) text += from[random() % from.size()];
    return text;
  };
  std::string file;
  std::vector<std::string> patterns;
  while (patterns.size() < 200) {
    std::string pattern = draw(kBytes, 8);
    // Loading trims blanks around a pattern, so one kept here must have none at its ends, or the
    // matcher below would try a different pattern from the one held. One loop strips both
    // characters because removing a backslash can bare a blank: "ab \" becomes "ab".
    while (!pattern.empty() &&
           (pattern.back() == ' ' || pattern.back() == '\\'))
      pattern.pop_back();
    while (!pattern.empty() && pattern.front() == ' ') pattern.erase(0, 1);
    // Catch-alls such as "*" would answer every text.
    const auto letters = std::count_if(pattern.begin(), pattern.end(),
                                       [](char c) { return std::isalpha(c); });
    if (letters < 3 || pattern.find('=') != std::string::npos ||
        pattern[0] == ';') {
      continue;
    }
    patterns.push_back(pattern);
    // The reply is the pattern's own index, so an answer of "17" names the line that won, even
    // when two patterns are equal.
    file += pattern + " = " + std::to_string(patterns.size() - 1) + "\n";
  }
  ASSERT_TRUE(Load(file));
  ASSERT_EQ(responses.size(), patterns.size()) << notes.size();
  int answered = 0;
  int unanswered = 0;
  for (int round = 0; round < 5000; ++round) {
    const std::string text = draw("abAB ab", 12);
    std::string expected;
    // The plain search in file order is the reference: the first pattern that matches sets the
    // expected index, and no match leaves it empty, as Answer does.
    for (size_t i = 0; i < patterns.size(); ++i) {
      if (WildcardMatch(patterns[i].c_str(), text.c_str()) != 0) {
        expected = std::to_string(i);
        break;
      }
    }
    ASSERT_EQ(Answer(text), expected) << "\"" << text << "\"";
    ++(expected.empty() ? unanswered : answered);
  }
  // Both kinds of text came up often enough to tell.
  EXPECT_GT(answered, 500);
  EXPECT_GT(unanswered, 500);
}

TEST_F(OwnerResponsesTest, PercentNBecomesTheSpeakersName) {
  // Only "%n" is replaced, at each place it stands. "%%", "%x" and a '%' at the end pass through
  // unchanged.
  ASSERT_TRUE(Load("x = %n, %n! 100%% %x and %\n"));
  EXPECT_EQ(OwnerResponses::ReplyFor(responses.responses()[0], "Ann"),
            "Ann, Ann! 100%% %x and %");
}

TEST_F(OwnerResponsesTest, WhatAFileAndATextMayCostIsBounded) {
  // A file far longer than is read.
  std::string file;
  for (int i = 0; i < 20'000; ++i) file += "q" + std::to_string(i) + "* = r\n";
  ASSERT_TRUE(Load(file));
  EXPECT_EQ(responses.size(), OwnerResponses::kMostResponses);
  // The whole rest of the file gets a single note, not one for each line left out, and the load
  // still succeeds.
  EXPECT_EQ(
      notes,
      (std::vector<std::string>{"Skipped " + path +
                                " from line 10001 on: at most 10000 responses "
                                "are read."}));

  // Patterns that every text holds the stretch of but that fail: the
  // matcher runs kMostTried times, then the search gives up.
  file.clear();
  // "*abc?" needs one more character after "abc", so each of these lines costs a try on the text
  // "abc" and fails.
  for (size_t i = 0; i < OwnerResponses::kMostTried; ++i) {
    file += "*abc? = no\n";
  }
  file += "*abc* = late\n";
  ASSERT_TRUE(Load(file));
  EXPECT_EQ(Answer("abc"), "");
  file = "";
  // One failing line fewer than above, so the matching line is the last try allowed. With a limit
  // of 3, two lines would fail and the third would answer.
  for (size_t i = 0; i + 1 < OwnerResponses::kMostTried; ++i) {
    file += "*abc? = no\n";
  }
  file += "*abc* = in time\n";
  ASSERT_TRUE(Load(file));
  EXPECT_EQ(Answer("abc"), "in time");
}

TEST_F(OwnerResponsesTest, AFileThatCannotBeReadKeepsWhatWasHeld) {
  ASSERT_TRUE(Load("hi* = hello\n"));
  EXPECT_FALSE(responses.Load(dir.File("missing"), nullptr, &failure));
  EXPECT_EQ(failure,
            dir.File("missing") + ": cannot open: No such file or directory");
  EXPECT_EQ(Answer("hi there"), "hello");
  // One byte over the limit refuses the whole file, unlike too many responses, where the first
  // ones are kept. The old file is overwritten here, so "hello" below can only come from what was
  // held in memory.
  WriteFile(path, std::string(OwnerResponses::kFileLimit + 1, 'x'));
  EXPECT_FALSE(responses.Load(path, nullptr, &failure));
  EXPECT_EQ(Answer("hi there"), "hello");
}

}  // namespace
}  // namespace vex
