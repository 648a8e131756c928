// Cutting a connection's bytes into lines, however the reads fall.

#include "core/line_framer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vex {
namespace {

using Lines = std::vector<std::string>;

// Feeds `bytes` as the receive loop would, in reads of at most `chunk`
// bytes, taking the lines after each read; a dropped over-long line shows
// as "<dropped>".
Lines Feed(LineFramer& framer, std::string_view bytes, size_t chunk) {
  Lines lines;
  while (!bytes.empty()) {
    char* space = framer.Space();
    const size_t count = std::min({framer.Room(), bytes.size(), chunk});
    std::memcpy(space, bytes.data(), count);
    framer.Received(count);
    bytes.remove_prefix(count);
    while (char* line = framer.NextLine()) lines.emplace_back(line);
    if (framer.DropOverlong()) lines.emplace_back("<dropped>");
  }
  return lines;
}

TEST(LineFramerTest, TheSameLinesWhereverTheReadsAreCut) {
  const std::string stream =
      "1001 USER Ann 0010 [CHAT]\r\n1005 TALK Ann 0010 \"hi\"\n\n2010 NAME "
      "Robo\r\nPassword: ";
  const Lines expected = {"1001 USER Ann 0010 [CHAT]\r",
                          "1005 TALK Ann 0010 \"hi\"", "", "2010 NAME Robo\r"};
  for (size_t chunk = 1; chunk <= stream.size(); ++chunk) {
    LineFramer framer;
    EXPECT_EQ(Feed(framer, stream, chunk), expected) << "reads of " << chunk;
    // The prompt after the last line end waits, unfinished.
    EXPECT_EQ(framer.Unfinished(), "Password: ") << "reads of " << chunk;
  }
}

TEST(LineFramerTest, ALineThatFillsTheBufferIsDroppedToItsEnd) {
  struct Case {
    size_t length;  // of the line before its LF
    Lines lines;
  };
  const std::string longest(LineFramer::kBufferSize - 1, 'x');
  const Case kCases[] = {
      // With its LF it fills the buffer exactly: still a line.
      {LineFramer::kBufferSize - 1, {longest, "next"}},
      {LineFramer::kBufferSize, {"<dropped>", "next"}},
      {3 * LineFramer::kBufferSize + 5, {"<dropped>", "next"}},
  };
  for (const Case& c : kCases) {
    for (size_t chunk : {size_t{1000}, LineFramer::kBufferSize}) {
      LineFramer framer;
      const std::string stream = std::string(c.length, 'x') + "\nnext\n";
      EXPECT_EQ(Feed(framer, stream, chunk), c.lines)
          << c.length << " bytes in reads of " << chunk;
      EXPECT_EQ(framer.Unfinished(), "");
    }
  }
}

TEST(LineFramerTest, NothingIsDroppedWhileTheBufferHasRoom) {
  LineFramer framer;
  EXPECT_EQ(Feed(framer, std::string(100, 'y'), 100), Lines{});
  EXPECT_FALSE(framer.DropOverlong());
  EXPECT_EQ(framer.Unfinished(), std::string(100, 'y'));
  EXPECT_EQ(Feed(framer, "\n", 1), Lines{std::string(100, 'y')});
}

}  // namespace
}  // namespace vex
