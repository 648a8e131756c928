/*
 * Checks how LineFramer cuts a byte stream into lines when the chunks fall anywhere. Each table
 * case feeds its chunks in order to one framer, collects the returned lines, and then compares
 * them with the count of dropped lines and the bytes still waiting. A separate test pins the
 * default cap.
 */
#include "line_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sandbox {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

struct FramingCase {
  const char* description;
  std::vector<std::string> chunks;
  Lines lines;
  int too_long;
  // Bytes of an unfinished line still held after the last chunk, such as 4 for "rest".
  size_t pending;
};

class LineFramerCases : public ::testing::TestWithParam<FramingCase> {};

TEST_P(LineFramerCases, CutsLines) {
  const FramingCase& c = GetParam();
  LineFramer framer(16);
  Lines lines;
  // Set to zero once, outside the loop, because Feed adds to the counter. In the endless junk case
  // the first chunk brings it to 1 and the second must leave it there.
  int too_long = 0;
  for (const std::string& chunk : c.chunks) {
    for (std::string& line : framer.Feed(chunk, &too_long)) {
      lines.push_back(std::move(line));
    }
  }
  EXPECT_EQ(lines, c.lines) << c.description;
  EXPECT_EQ(too_long, c.too_long) << c.description;
  EXPECT_EQ(framer.pending(), c.pending) << c.description;
}

// The 30 digits in three chunks pass the cap of 16 in the second one; the line counts once, and
// everything up to its line end is skipped, "tail" included. The NUL case needs the s suffix,
// since a string built from a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, LineFramerCases,
    ::testing::Values(
        FramingCase{"CR LF, LF and CR endings",
                    {"one\r\ntwo\nthree\rfour\r\n"},
                    {"one", "two", "three", "four"},
                    0,
                    0},
        FramingCase{"a line split over chunks, CR and LF apart",
                    {"he", "llo\r", "\nrest"},
                    {"hello"},
                    0,
                    4},
        FramingCase{"empty lines are never returned", {"\n\r\n\r\r"}, {}, 0, 0},
        FramingCase{
            "a CR inside a line ends it", {"a\rb\r\r\n"}, {"a", "b"}, 0, 0},
        FramingCase{"NUL bytes are kept", {"a\0b\n"s}, {"a\0b"s}, 0, 0},
        FramingCase{"a line of exactly the cap",
                    {"0123456789abcdef\n"},
                    {"0123456789abcdef"},
                    0,
                    0},
        FramingCase{"a line over the cap is dropped whole",
                    {"0123456789abcdefX\nnext\n"},
                    {"next"},
                    1,
                    0},
        FramingCase{"an over-long line over many chunks",
                    {"0123456789", "0123456789", "0123456789", "tail\nok\n"},
                    {"ok"},
                    1,
                    0},
        FramingCase{"endless junk stays bounded",
                    {std::string(100, 'x'), std::string(100, 'y')},
                    {},
                    1,
                    0},
        FramingCase{
            "two over-long lines, each up to its own line end",
            {std::string(20, 'x') + "\r" + std::string(20, 'y') + "\nz\n"},
            {"z"},
            2,
            0}));

// The line end does not count towards the cap: 2048 bytes plus "\n" pass, 2049 plus "\n" are
// dropped.
TEST(LineFramerTest, DefaultCapIs2048BytesBeforeTheLineEnd) {
  LineFramer framer;
  int too_long = 0;
  EXPECT_EQ(framer.Feed(std::string(2048, 'a') + "\n", &too_long).size(), 1u);
  EXPECT_TRUE(framer.Feed(std::string(2049, 'a') + "\n", &too_long).empty());
  EXPECT_EQ(too_long, 1);
}

}  // namespace
}  // namespace sandbox
