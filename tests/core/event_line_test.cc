#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/chat_event.h"

namespace vex {
namespace {

std::string Repeat(char c, size_t n) { return std::string(n, c); }

struct LineCase {
  std::string line;
  int32_t code;
  std::string name;
  int32_t flags;
  std::string text;
  bool nameTooLong = false;
};

TEST(EventLineTest, SplitsLinesIntoFields) {
  const std::string longText = Repeat('a', 300);
  const std::string quoteAt200 = Repeat('b', 200) + "\"" + Repeat('c', 100);
  const LineCase kCases[] = {
      // The example line of a talk event.
      {"1005 TALK Ann 0012 \"hi robo\"\r", 1005, "Ann", 18, "hi robo"},
      // Everything between the first and the last quote, inner ones too.
      {"1005 TALK Ann 0010 \"say \"hi\" now\"\r", 1005, "Ann", 16,
       "say \"hi\" now"},
      {"1005 TALK Ann 0010 \"\"\"\"\r", 1005, "Ann", 16, "\"\""},
      // One quote only: the rest of the line, its CR included.
      {"1005 TALK Ann 0010 \"hello\r", 1005, "Ann", 16, "hello\r"},
      // No quote: no text.
      {"1001 USER Ann 0010 [CHAT]\r", 1001, "Ann", 16, ""},
      {"1002 JOIN Bob 0000 [CHAT]", 1002, "Bob", 0, ""},
      // Text-only codes never read name or flags, whatever stands there.
      {"1007 CHANNEL Ann 0012 \"Main Hall\"\r", 1007, "", 0, "Main Hall"},
      {"1013 CHANNEL Ann 0012 \"Full\"", 1013, "", 0, "Full"},
      {"1014 CHANNEL Ann 0012 \"Gone\"", 1014, "", 0, "Gone"},
      {"1015 CHANNEL Ann 0012 \"Closed\"", 1015, "", 0, "Closed"},
      {"1018 INFO Ann 0012 \"note\"", 1018, "", 0, "note"},
      {"1019 ERROR Ann 0012 \"oops\"", 1019, "", 0, "oops"},
      {"1007 \"\"", 1007, "", 0, ""},
      // The unique-name event carries only the name.
      {"2010 NAME Robo\r", 2010, "Robo", 0, ""},
      {"2010 NAME Robo", 2010, "Robo", 0, ""},
      // Flags are hexadecimal; a token that is not leaves them at 0.
      {"1009 USER Ann 12", 1009, "Ann", 18, ""},
      {"1009 USER Ann 0x1F", 1009, "Ann", 31, ""},
      {"1009 USER Ann ffffffff", 1009, "Ann", -1, ""},
      {"1009 USER Ann 12zz", 1009, "Ann", 18, ""},
      {"1009 USER Ann zz", 1009, "Ann", 0, ""},
      {"1009 USER Ann \"12\"", 1009, "Ann", 0, "12"},
      // Missing fields leave their defaults.
      {"1002", 1002, "", 0, ""},
      {"1002 JOIN", 1002, "", 0, ""},
      {"1002 JOIN\r", 1002, "", 0, ""},
      // Tabs and CR separate tokens as blanks do.
      {"1001\tUSER\tAnn\t0002\r", 1001, "Ann", 2, ""},
      {"1001 USER\rAnn\r0004\r", 1001, "Ann", 4, ""},
      // A quote inside a token belongs to it and still starts the text.
      {"1004 WHISPER An\"n 0010 \"x\"", 1004, "An\"n", 16, "n 0010 \"x"},
      // Unknown codes are split all the same.
      {"1008 X bob 2 \"t\"", 1008, "bob", 2, "t"},
      {"3000 X bob 2", 3000, "bob", 2, ""},
      // Over-long text: the first 255 characters after the quote, then cut
      // at the last quote among them.
      {"1018 INFO \"" + longText + "\"", 1018, "", 0, Repeat('a', 255)},
      {"1018 INFO \"" + quoteAt200 + "\"", 1018, "", 0, Repeat('b', 200)},
      {"1018 INFO \"" + Repeat('d', 255) + "\"", 1018, "", 0, Repeat('d', 255)},
      {"1018 INFO \"" + Repeat('d', 254) + "\"\"", 1018, "", 0,
       Repeat('d', 254)},
      // A name may have 127 characters; a longer token marks the line.
      {"1001 USER " + Repeat('n', 127) + " 0010", 1001, Repeat('n', 127), 16,
       ""},
      {"1001 USER " + Repeat('n', 128) + " 0010", 1001, Repeat('n', 128), 16,
       "", true},
      // Lines of the usual shape with something odd in them.
      {"1005 TALK Ann\x01 0010 \"x\"", 1005, "Ann\x01", 16, "x"},
      {"1001 USER abcdefg\t 0002", 1001, "abcdefg", 2, ""},
      {"1001 USER abcdefghijklmno\v 0002", 1001, "abcdefghijklmno", 2, ""},
      {"1001 USER\fabcdefghijklmnop 0002", 1001, "abcdefghijklmnop", 2, ""},
      {"1009 USER Ann -12", 1009, "Ann", -18, ""},
      {"1009 USER Ann +12", 1009, "Ann", 18, ""},
      {"1009 USER Ann 0000000000000012", 1009, "Ann", 18, ""},
      {"1009 USER Ann 00000000000000012", 1009, "Ann", 18, ""},
      {"1009 USER Ann 123456789abc", 1009, "Ann", 0x56789abc, ""},
      {"1009 USER Ann 11112222333344445", 1009, "Ann", -1, ""},
      {"1009 USER Ann  12", 1009, "Ann", 18, ""},
      {"1009  USER Ann 12", 1009, "Ann", 18, ""},
      {"1009 USER  Ann 12", 1009, "Ann", 18, ""},
      {"123456789 USER Ann 12", 123456789, "Ann", 18, ""},
      {"1005 TALK \"Ann\" 0010 \"x\"", 1005, "\"Ann\"", 16, "Ann\" 0010 \"x"},
      // A long event word is read and thrown away.
      {"1001 " + Repeat('w', 300) + " Ann 0010", 1001, "Ann", 16, ""},
  };
  for (const LineCase& c : kCases) {
    EventFields fields;
    fields.name = "stale";
    fields.text = "stale";
    fields.flags = 99;
    EXPECT_EQ(ParseEventLine(c.line.c_str(), &fields), 1);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(fields.code, c.code);
    EXPECT_EQ(fields.name, c.name);
    EXPECT_EQ(fields.flags, c.flags);
    EXPECT_EQ(fields.text, c.text);
    EXPECT_EQ(fields.nameTooLong, c.nameTooLong);
  }
}

// The fields as the C runtime reads them: atoi for the code, then, except
// for the six text-only codes, sscanf with "%d %s %s %x" into buffers big
// enough for any token.
struct RuntimeFields {
  int32_t code = 0;
  std::string name;
  int32_t flags = 0;
  std::string text;
};

RuntimeFields ReadWithTheRuntime(const std::string& line) {
  RuntimeFields fields;
  int code = std::atoi(line.c_str());
  const bool textOnly = code == 1007 || code == 1013 || code == 1014 ||
                        code == 1015 || code == 1018 || code == 1019;
  if (!textOnly) {
    std::vector<char> word(line.size() + 1, '\0');
    std::vector<char> name(line.size() + 1, '\0');
    unsigned flags = 0;
    std::sscanf(line.c_str(), "%d %s %s %x", &code, word.data(), name.data(),
                &flags);
    fields.name = name.data();
    fields.flags = static_cast<int32_t>(flags);
  }
  fields.code = code;
  const char* quote = std::strchr(line.c_str(), '"');
  if (quote != nullptr) {
    char text[256] = {};
    std::strncpy(text, quote + 1, sizeof text);
    text[255] = '\0';
    char* last = std::strrchr(text, '"');
    if (last != nullptr) *last = '\0';
    fields.text = text;
  }
  return fields;
}

// Pseudo-random lines made of the characters that matter to the scan:
// digits, hex letters, signs, 'x', blanks, tabs, CR and quotes, often
// behind a real event code.
class LineMaker {
 public:
  std::string Next() {
    std::string line;
    if (Below(3) != 0) {
      static const char* const kCodes[] = {
          "1001", "1002", "1005", "1007",  "1009",  "1013",  "1018",
          "1019", "2010", "999",  "-1005", "+1001", " 1004", "0",
      };
      line = kCodes[Below(std::size(kCodes))];
    }
    const int tokens = static_cast<int>(Below(7));
    for (int i = 0; i < tokens; ++i) {
      line += Blanks();
      line += Token();
    }
    if (Below(4) == 0) line += Blanks();
    return line;
  }

 private:
  size_t Below(size_t n) { return static_cast<size_t>(random_() % n); }

  std::string Blanks() {
    static const char kBlanks[] = " \t\r";
    std::string blanks;
    const size_t n = Below(4);
    for (size_t i = 0; i < n; ++i) blanks += kBlanks[Below(3)];
    return blanks;
  }

  std::string Token() {
    static const char kAlphabet[] = "0123456789abcdefABCDEF+-xX\"";
    std::string token;
    switch (Below(6)) {
      case 0:  // a long run of digits, for overflow
        token = Repeat('9', 5 + Below(25));
        if (Below(2) == 0) token.insert(0, Below(2) == 0 ? "-" : "+");
        break;
      case 1:  // a hex prefix with or without digits
        token = Below(2) == 0 ? "0x" : "-0X";
        for (size_t n = Below(20); n > 0; --n)
          token += "0123456789abcdef"[Below(16)];
        break;
      default:
        for (size_t n = 1 + Below(10); n > 0; --n) {
          token += kAlphabet[Below(sizeof kAlphabet - 1)];
        }
        break;
    }
    return token;
  }

  std::mt19937 random_{20261207};
};

TEST(EventLineTest, FieldsMatchTheRuntimeScan) {
  LineMaker maker;
  // The lines must reach every field, or the comparison proves little.
  int withName = 0;
  int withFlags = 0;
  int withText = 0;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = maker.Next();
    const RuntimeFields expected = ReadWithTheRuntime(line);
    EventFields fields;
    ParseEventLine(line.c_str(), &fields);
    ASSERT_EQ(fields.code, expected.code) << "[" << line << "]";
    ASSERT_EQ(fields.name, expected.name) << "[" << line << "]";
    ASSERT_EQ(fields.flags, expected.flags) << "[" << line << "]";
    ASSERT_EQ(fields.text, expected.text) << "[" << line << "]";
    withName += !expected.name.empty();
    withFlags += expected.flags != 0;
    withText += !expected.text.empty();
  }
  EXPECT_GT(withName, 1000);
  EXPECT_GT(withFlags, 500);
  EXPECT_GT(withText, 500);
}

// The code is read ahead of the other fields, and its digits are not read
// again for them: every line that starts almost like the server's four
// digits must still read as the runtime reads it.
TEST(EventLineTest, CodesNearFourDigitsMatchTheRuntimeScan) {
  for (const char* line :
       {":005 TALK a 0010", "/005 TALK a 0010", "1005: TALK a 0010",
        "1005/ TALK a 0010", "0005 TALK a 0010", "9999 TALK a 0010",
        "10050 TALK a 0010", "1005", "1005 ", "1005\"x\"", "100 TALK a 0010",
        "1 05 TALK a 0010", "+1005 TALK a 0010", "-1005 TALK a 0010",
        " 1005 TALK a 0010", "1005\x80 TALK a 0010",
        "\xb1"
        "005 TALK a 0010",
        "10\x00"
        "5 TALK"}) {
    const RuntimeFields expected = ReadWithTheRuntime(line);
    EventFields fields;
    ParseEventLine(line, &fields);
    EXPECT_EQ(fields.code, expected.code) << "[" << line << "]";
    EXPECT_EQ(fields.name, expected.name) << "[" << line << "]";
    EXPECT_EQ(fields.flags, expected.flags) << "[" << line << "]";
    EXPECT_EQ(fields.text, expected.text) << "[" << line << "]";
  }
}

// Lines shaped like the server's: a code, a word, a name, hexadecimal
// flags and a quoted text, with quotes, blanks and CRs where they make the
// scan hard, texts on both sides of 255 characters, and tokens on both
// sides of 127. One set of fields serves every line, as in the dispatcher,
// so that nothing of a line may stay behind for the next.
TEST(EventLineTest, FieldsMatchTheRuntimeScanOnEventShapedLines) {
  std::mt19937 random(48);
  auto below = [&random](size_t n) {
    return static_cast<size_t>(random() % n);
  };
  auto token = [&](size_t longest) {
    static const char kChars[] = "abcXYZ019_-[]\"\"";
    std::string word;
    for (size_t n = 1 + below(longest); n > 0; --n) {
      word += kChars[below(sizeof kChars - 1)];
    }
    return word;
  };
  static const char* const kCodes[] = {"1001", "1002", "1003", "1004", "1005",
                                       "1007", "1009", "1018", "1023", "2010"};
  static const char* const kBlanks[] = {" ", " ", "  ", "\t", " \r"};
  EventFields fields;
  int withQuotedText = 0;
  int withLongText = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string line = kCodes[below(std::size(kCodes))];
    line +=
        kBlanks[below(std::size(kBlanks))] + token(below(8) == 0 ? 200 : 10);
    line +=
        kBlanks[below(std::size(kBlanks))] + token(below(8) == 0 ? 200 : 16);
    if (below(4) != 0) {
      line += " " + std::string(below(2) == 0 ? "00" : "0x") + token(4);
    }
    if (below(4) != 0) {
      std::string text(below(6) == 0 ? 200 + below(150) : below(40), 'q');
      for (char& c : text) {
        const size_t roll = below(12);
        if (roll == 0) c = '"';
        if (roll == 1) c = ' ';
      }
      line += " \"" + text + (below(3) != 0 ? "\"" : "");
      withQuotedText += 1;
      withLongText += text.size() > 255;
    }
    if (below(2) == 0) line += "\r";
    const RuntimeFields expected = ReadWithTheRuntime(line);
    ParseEventLine(line.c_str(), &fields);
    ASSERT_EQ(fields.code, expected.code) << "[" << line << "]";
    ASSERT_EQ(fields.name, expected.name) << "[" << line << "]";
    ASSERT_EQ(fields.flags, expected.flags) << "[" << line << "]";
    ASSERT_EQ(fields.text, expected.text) << "[" << line << "]";
    ASSERT_EQ(fields.nameTooLong, expected.name.size() > 127)
        << "[" << line << "]";
  }
  EXPECT_GT(withQuotedText, 10000);
  EXPECT_GT(withLongText, 500);
}

// Two pages, the second one inaccessible: a line put at the end of the
// first faults on any read past its NUL into the next page.
class GuardedPage {
 public:
  GuardedPage() : size_(static_cast<size_t>(::sysconf(_SC_PAGESIZE))) {
    void* pages = ::mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return;
    base_ = static_cast<char*>(pages);
    if (::mprotect(base_ + size_, size_, PROT_NONE) != 0) {
      ::munmap(base_, 2 * size_);
      base_ = nullptr;
    }
  }
  ~GuardedPage() {
    if (base_ != nullptr) ::munmap(base_, 2 * size_);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool ok() const { return base_ != nullptr; }
  // `line` and its NUL, the NUL `gap` bytes before the page's end.
  const char* Place(const std::string& line, size_t gap) {
    char* at = base_ + size_ - gap - line.size() - 1;
    std::memcpy(at, line.c_str(), line.size() + 1);
    return at;
  }

 private:
  size_t size_;
  char* base_ = nullptr;
};

// Nothing past a line's NUL is read: next to an inaccessible page every
// line reads as anywhere else.
TEST(EventLineTest, LinesAtAPagesEndReadAsTheRuntimeReadsThem) {
  GuardedPage page;
  ASSERT_TRUE(page.ok());
  LineMaker maker;
  std::vector<std::string> lines = {
      "1005 TALK Ann 0012 \"hi robo\"\r",
      "1002 JOIN Bob 0000 [CHAT]",
      "1003 LEAVE Bob 0010",
      "1009 USER Ann 0x1F",
      "1005",
      "1",
      "",
      "1005 TALK Someone_with_a_long_name 0010 \"x\"",
      "1019 ERROR \"That user is not logged on.\"\r",
      "2010 NAME Robo"};
  for (int i = 0; i < 300; ++i) lines.push_back(maker.Next());
  EventFields fields;
  for (const std::string& line : lines) {
    const RuntimeFields expected = ReadWithTheRuntime(line);
    for (size_t gap = 0; gap <= 40; ++gap) {
      ParseEventLine(page.Place(line, gap), &fields);
      ASSERT_EQ(fields.code, expected.code) << "[" << line << "] " << gap;
      ASSERT_EQ(fields.name, expected.name) << "[" << line << "] " << gap;
      ASSERT_EQ(fields.flags, expected.flags) << "[" << line << "] " << gap;
      ASSERT_EQ(fields.text, expected.text) << "[" << line << "] " << gap;
    }
  }
}

}  // namespace
}  // namespace vex
