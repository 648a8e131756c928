// PatternSet::FirstMatch against asking WildcardMatch pattern by pattern:
// the input's lines are up to eight patterns, then the text (the last line).
// The set must name the same first matching pattern for every text, also
// for patterns and texts the responders never use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversation/pattern_set.h"
#include "core/format.h"
#include "core/wildcard_match.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kMaxPatterns = 8;
constexpr size_t kLongest = 320;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\0') {
      line += c;
    }
  }
  lines.push_back(line);
  if (lines.size() < 2 || lines.size() > kMaxPatterns + 1) return 0;
  for (const std::string& each : lines) {
    if (each.size() > kLongest) return 0;
  }
  const std::string text = lines.back();
  lines.pop_back();

  std::vector<const char*> patterns;
  for (const std::string& pattern : lines) patterns.push_back(pattern.c_str());
  const vex::PatternSet set(patterns);

  int expected = -1;
  for (size_t k = 0; k < patterns.size() && expected < 0; ++k) {
    if (vex::WildcardMatch(patterns[k], text.c_str()) != 0) {
      expected = static_cast<int>(k);
    }
  }
  const int got = set.FirstMatch(text.c_str());
  VEX_FUZZ_CHECK(
      got == expected,
      vex::Format("set %d, one by one %d, text: ", got, expected) + text);
  return 0;
}
