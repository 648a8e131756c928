// WildcardMatch and WildcardMatchWhole on arbitrary pattern and text: the
// input up to its first NUL is the pattern, the rest (up to a second NUL) the
// text; without a NUL the input is cut in the middle. Each side is at most
// 320 bytes, more than the longest text (255) or name (127) the bot matches.
//
// Properties:
//  - the result and score equal those of the reference copy of the first
//    version of the matcher (tests/support/reference_wildcard_match.cc), in
//    both modes;
//  - a score is at most 1 + T (T, P: text and pattern length): every point
//    of it stands for a text character that the attempt consumed;
//  - the number of turns of the matcher's main loop is at most
//    (T + 1)^2 * (T + P + 1). Why: between two retries the text position
//    never goes back, and the pattern position goes back only when the last
//    literal repeats, over that literal and the '?'s behind it, which all
//    consume text; so a stretch between retries has at most T turns that
//    consume text, at most P that pass a '*' or '%' run, and the one that
//    fails. A retry from the '*' point moves that point's text position on
//    by one, and a new '*' point starts where the text is now, so there are
//    at most T of them in all; between two of those, a retry from the '%'
//    point moves that point on by one and a new '%' point starts where the
//    text is now, so at most T more each time: (T + 1)^2 stretches at most.
//    The bound is reached in order: "*b%a" against T/2 'b's, T/2 'a's and a
//    blank takes about T^3/16 turns (corpus entry cubic_percent_retry), and
//    the repeat rule alone makes "*a" against 'a's and a 'b' quadratic.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/wildcard_match.h"
#include "fuzz_support.h"
#include "support/reference_wildcard_match.h"

namespace {

constexpr size_t kLongest = 320;

// An exact-size copy, so that reading one byte past the NUL is caught.
std::vector<char> Exactly(const std::string& text) {
  std::vector<char> bytes(text.begin(), text.end());
  bytes.push_back('\0');
  bytes.shrink_to_fit();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vex::Format;
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\0');
  const size_t textStart = split == std::string::npos ? size / 2 : split + 1;
  if (split == std::string::npos) split = size / 2;
  const std::string patternText = input.substr(0, split);
  std::string textText = input.substr(textStart);
  textText.resize(std::strlen(textText.c_str()));
  if (patternText.size() > kLongest || textText.size() > kLongest) return 0;

  const std::vector<char> pattern = Exactly(patternText);
  const std::vector<char> text = Exactly(textText);
  const int64_t p = static_cast<int64_t>(patternText.size());
  const int64_t t = static_cast<int64_t>(textText.size());
  const int64_t bound = (t + 1) * (t + 1) * (t + p + 1);

  for (bool whole : {false, true}) {
    long steps = 0;
    const int score = vex::WildcardMatchCountingSteps(
        pattern.data(), text.data(), whole, &steps);
    const std::string what =
        Format("whole=%d pattern=", whole) + patternText + " text=" + textText;
    VEX_FUZZ_CHECK(steps <= bound, Format("%ld steps > %lld: ", steps,
                                          static_cast<long long>(bound)) +
                                       what);
    VEX_FUZZ_CHECK(score >= 0 && score <= t + 1,
                   Format("score %d: ", score) + what);
    const int expected = vex::testing::ReferenceWildcardMatch(
        pattern.data(), text.data(), whole);
    VEX_FUZZ_CHECK(score == expected,
                   Format("score %d, reference %d: ", score, expected) + what);
    const int viaPublic =
        whole ? vex::WildcardMatchWhole(pattern.data(), text.data())
              : vex::WildcardMatch(pattern.data(), text.data());
    VEX_FUZZ_CHECK(viaPublic == score, what);
  }
  return 0;
}
