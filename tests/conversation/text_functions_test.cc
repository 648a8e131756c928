/*
 * Checks the low-level text helpers that pick words and names out of chat lines, mostly with
 * tables of input and expected result. Positions are compared as offsets, with -1 for a null
 * pointer. The tables fix the rules the helpers share: only A-Z fold, bytes above 0x7F are not
 * name characters, and copies have a maximum length. The folded search is also compared with a
 * simple search over many generated texts.
 */
#include "conversation/text_functions.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vex {
namespace {

// Offset of a found position in its text, or -1 for none; keeps the tables
// free of pointers.
int OffsetIn(const char* text, const char* found) {
  // The subtraction is valid only when the found pointer lies in the same text, so callers must
  // pass the very pointer they searched.
  return found == nullptr ? -1 : static_cast<int>(found - text);
}

TEST(TextFunctionsTest, IsNameCharacter) {
  // The ends of each accepted range, followed by the three accepted marks.
  for (char c : std::string("azAZ09'-_")) {
    EXPECT_TRUE(IsNameCharacter(c)) << static_cast<int>(c);
  }
  // Includes the direct neighbours of the letter ranges: '@' and '[' around A-Z, '`' and '{'
  // around a-z. The bytes from 0x80 up are negative where char is signed.
  for (char c : std::string(" \t.,!?@[`{~(>\x7f\x80\xC4\xE4\xFF")) {
    EXPECT_FALSE(IsNameCharacter(c)) << static_cast<int>(c);
  }
}

// Two null names are equal, but null and the empty name are not.
TEST(TextFunctionsTest, NamesEqual) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case kCases[] = {
      {"Robo", "robo", 1},
      {"ROBO", "robo", 1},
      {"robo", "Robo", 1},
      {"Robo", "Rob", 0},
      {"Rob", "Robo", 0},
      {"", "", 1},
      {"", "a", 0},
      // Only A-Z fold: not Latin-1 letters, nor '[' and '{', '@' and '`'.
      {"\xC4", "\xE4", 0},
      {"a\xC4", "A\xC4", 1},
      {"[", "{", 0},
      {"@", "`", 0},
      {nullptr, nullptr, 1},
      {nullptr, "", 0},
      {"", nullptr, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(NamesEqual(c.a, c.b), c.expected)
        << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
  }
}

// Case counts, and the prefix need not end at a word boundary, so "history" starts with "hi". An
// empty prefix fits any text except null.
TEST(TextFunctionsTest, HasPrefix) {
  struct Case {
    const char* text;
    const char* prefix;
    int expected;
  };
  const Case kCases[] = {
      {"hi all", "hi", 1}, {"history", "hi", 1}, {"how are you", "ho", 1},
      {"Hi all", "hi", 0}, {"hi", "hi", 1},      {"h", "hi", 0},
      {"anything", "", 1}, {"", "", 1},          {"", "hi", 0},
      {nullptr, "", 0},    {"hi", nullptr, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(HasPrefix(c.text, c.prefix), c.expected)
        << (c.text ? c.text : "(null)") << " / "
        << (c.prefix ? c.prefix : "(null)");
  }
}

// Case counts and the first match wins. In "aab" the attempt at offset 0 fails on its second
// letter, and the search must go on from offset 1. Unlike HasPrefix, an empty needle is never
// found.
TEST(TextFunctionsTest, FindText) {
  struct Case {
    const char* text;
    const char* needle;
    int offset;
  };
  const Case kCases[] = {
      {"i think robo is cool", "robo", 8},
      {"I think ROBO is cool", "robo", -1},
      {"robo robo", "robo", 0},
      {"aab", "ab", 1},
      {"robo", "", -1},
      {"", "", -1},
      {"", "robo", -1},
      {"rob", "robo", -1},
      {nullptr, "robo", -1},
      {"robo", nullptr, -1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(OffsetIn(c.text, FindText(c.text, c.needle)), c.offset)
        << (c.text ? c.text : "(null)") << " / "
        << (c.needle ? c.needle : "(null)");
  }
}

// A single punctuation mark stays in the word when a name character follows, so "bob.smith" is one
// word while "bob..smith" stops at "bob". A blank ends the word at once. "(>" is a word of its own
// only at the very start of the text. Words are cut at 127 characters: in the last row the skipped
// "!" does not count, and the dot after 126 letters takes the final place.
TEST(TextFunctionsTest, FirstNameWord) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case kCases[] = {
      {"bob.smith", "bob.smith"},
      {"o.k", "o.k"},
      {"bob..smith", "bob"},
      {"[Robo]", "Robo"},
      {"Robo!!", "Robo"},
      {"robo, how are you?", "robo"},
      {"hi\tthere", "hi"},
      {"don't-stop_now", "don't-stop_now"},
      {"(> robo", "(>"},
      {"(>", "(>"},
      {" (> robo", "robo"},
      {"( > robo", "robo"},
      // A high byte is an "other" character: skipped before the word, kept
      // inside it only when a name character follows.
      {"\xC4rger", "rger"},
      {"a\xC4z", "a\xC4z"},
      {"bob.\xC4", "bob"},
      {"", ""},
      {"?! ...", ""},
      {std::string(130, 'x') + " robo", std::string(127, 'x')},
      {"!" + std::string(126, 'x') + ".yz", std::string(126, 'x') + "."},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FirstNameWord(c.text.c_str()), c.expected) << c.text;
  }
}

// Blanks and punctuation after the first word are skipped too. In "robo, are you there" the word
// ends at 4, the comma and the space are passed, and the result is 6. With no name character left,
// the result is null.
TEST(TextFunctionsTest, TextAfterFirstWord) {
  struct Case {
    std::string text;
    int offset;
  };
  const Case kCases[] = {
      {"robo, are you there", 6},
      {"robo!!", -1},
      {"bob.smith is here", 10},
      {"bob..smith", 5},
      {"  hi there", 5},
      {"hi ", -1},
      {"(> robo", 3},
      {"(>robo", 2},
      {"(>", -1},
      {"(> !!", -1},
      {"", -1},
      {"?! ...", -1},
      // The first word is passed over whole, not at FirstNameWord's cut.
      {std::string(130, 'x') + " robo", 131},
  };
  for (const Case& c : kCases) {
    // Kept in a variable so that the search and the offset use the same pointer.
    const char* text = c.text.c_str();
    EXPECT_EQ(OffsetIn(text, TextAfterFirstWord(text)), c.offset) << c.text;
  }
}

// The scan runs backwards and stops at any character that is not a name character, so "bob.smith"
// yields "smith" here but the whole of it from FirstNameWord. In "a b" it stops at the blank at
// offset 1 and gives "b"; in " Robo" it stops at offset 0 and gives nothing.
TEST(TextFunctionsTest, LastNameWord) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case kCases[] = {
      {"how are you, Robo?", "Robo"},
      {"hi bob.smith", "smith"},
      {"see you later Bob", "Bob"},
      {"hi all, robo", "robo"},
      {"(> robo", "robo"},
      {"a b", "b"},
      {"hi Bob \xC4", "Bob"},
      {"hi \xC4rger", "rger"},
      // A scan that reaches the first character means there is no word
      // apart from the first, even when what stops it there is punctuation.
      {"Robo!!", ""},
      {"Robo", ""},
      {"a!!", ""},
      {" Robo", ""},
      {"[Robo]", ""},
      {"", ""},
      {"?! ...", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LastNameWord(c.text), c.expected) << c.text;
  }
}

// Copies at most 255 characters: 300 letters in, 255 out. Digits, punctuation and high bytes pass
// unchanged.
TEST(TextFunctionsTest, LowerCopy) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case kCases[] = {
      {"Robo", "robo"}, {"ROBO!! 42", "robo!! 42"},
      {"[@]^", "[@]^"}, {"\xC4\xD6\xE4", "\xC4\xD6\xE4"},
      {"", ""},         {std::string(300, 'Q'), std::string(255, 'q')},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LowerCopy(c.text.c_str()), c.expected) << c.text;
  }
}

// The needle has to be in lower case already; only the text is folded during the search. An empty
// needle is found, unlike in FindText.
TEST(TextFunctionsTest, ContainsFolded) {
  struct Case {
    const char* text;
    const char* folded;
    bool expected;
  };
  const Case kCases[] = {
      {"hi Robo", "robo", true},
      {"ROBO", "robo", true},
      {"xxxxxxxxxxxxxxxRoBo", "robo", true},
      {"xxxxxxxxxxxxxxxRoB", "robo", false},
      {"rob o", "robo", false},
      {"", "robo", false},
      {"anything", "", true},
      // Only A-Z fold: not '@' and '`', '[' and '{', nor bytes above 0x7F.
      {"@dmin", "`dmin", false},
      {"[x]", "{x}", false},
      {"\xC4ra", "\xE4ra", false},
      {"\xC4RA", "\xC4ra", true},
      {"a1b2", "1b", true},
      // The text ends at its NUL.
      {"rob\0o", "robo", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ContainsFolded(c.text, c.folded), c.expected)
        << "[" << c.text << "] [" << c.folded << "]";
  }
  // Against a search of every place, on texts full of the needles' letters
  // in both cases and of the bytes that differ from them in the case bit
  // alone.
  std::mt19937 random(7);
  static const char kBytes[] = "rRoObB@`{[ \xC4\xE4";
  // Gives a text of 0 to longest bytes. The modulus leaves out the array's closing NUL, so no text
  // ends early. With a fixed seed and plain modulus, each run tests the same texts.
  auto make = [&random](size_t longest) {
    std::string text;
    for (size_t n = random() % (longest + 1); n > 0; --n) {
      text += kBytes[random() % (sizeof kBytes - 1)];
    }
    return text;
  };
  int found = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = make(40);
    // Lowered first, because ContainsFolded expects a folded needle.
    const std::string folded = LowerCopy(make(4).c_str());
    bool expected = false;
    // Adding to the offset, rather than subtracting the needle's length from the text's, avoids
    // unsigned wrap-around when the needle is longer. An empty needle matches at offset 0.
    for (size_t at = 0; at + folded.size() <= text.size() && !expected; ++at) {
      // The slices are at most four bytes long, far below the length at which LowerCopy cuts.
      expected = LowerCopy(text.substr(at, folded.size()).c_str()) == folded;
    }
    ASSERT_EQ(ContainsFolded(text.c_str(), folded), expected)
        << "[" << text << "] [" << folded << "]";
    found += expected;
  }
  // Makes sure that matches are common enough; if nearly every search failed, a function that
  // always returned false could almost pass.
  EXPECT_GT(found, 2000);
}

// The functions returning strings give an empty one for null, while TextAfterFirstWord returns
// null itself.
TEST(TextFunctionsTest, NullTextGivesNoWord) {
  EXPECT_EQ(FirstNameWord(nullptr), "");
  EXPECT_EQ(LastNameWord(nullptr), "");
  EXPECT_EQ(LowerCopy(nullptr), "");
  EXPECT_EQ(TextAfterFirstWord(nullptr), nullptr);
}

}  // namespace
}  // namespace vex
