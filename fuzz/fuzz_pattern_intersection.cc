// PatternsMayShareName on two arbitrary access patterns: the input up to its
// first NUL is one pattern, the rest (up to a second NUL) the other; without
// a NUL the input is cut in the middle. Each is at most 127 bytes, as the
// commands pass them.
//
// Properties:
//  - no false "no": every name over the bytes that decide the question (the
//    bytes of both patterns, a blank and one byte of neither), as long as
//    the names stay a few thousand, is tried with the matcher, and a name
//    that both patterns match means the answer must be true;
//  - a true answer gives a name that both patterns match, of at most 127
//    bytes and no longer than the shortest name found by trying; only when a
//    pattern has two '%' runs in one stretch may it give none;
//  - the answer does not depend on the order of the patterns.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/wildcard_match.h"
#include "fuzz_support.h"
#include "support/pattern_intersection_oracle.h"
#include "users/pattern_intersection.h"

namespace {

constexpr size_t kLongestPattern = 127;
constexpr size_t kMostNames = 4000;

bool Matches(const std::string& pattern, const std::string& name) {
  return vex::WildcardMatchWhole(pattern.c_str(), name.c_str()) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vex::testing::HasTwoPercentRunsInAStretch;
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\0');
  const size_t secondStart = split == std::string::npos ? size / 2 : split + 1;
  if (split == std::string::npos) split = size / 2;
  const std::string a = input.substr(0, split);
  std::string b = input.substr(secondStart);
  b.resize(b.find('\0') == std::string::npos ? b.size() : b.find('\0'));
  if (a.size() > kLongestPattern || b.size() > kLongestPattern) return 0;
  const std::string what = "a=[" + a + "] b=[" + b + "]";

  std::string witness;
  const bool answer = vex::PatternsMayShareName(a, b, &witness);
  VEX_FUZZ_CHECK(vex::PatternsMayShareName(b, a) == answer, what);
  if (answer && witness.empty()) {
    VEX_FUZZ_CHECK(
        HasTwoPercentRunsInAStretch(a) || HasTwoPercentRunsInAStretch(b), what);
  }
  if (!witness.empty()) {
    VEX_FUZZ_CHECK(witness.size() <= 127, what);
    VEX_FUZZ_CHECK(Matches(a, witness) && Matches(b, witness),
                   what + " witness=[" + witness + "]");
  }
  VEX_FUZZ_CHECK(answer || witness.empty(), what);

  const std::string alphabet = vex::testing::DecidingAlphabet(a, b);
  size_t longest = 0;
  for (size_t count = alphabet.size(), total = 0;
       total + count <= kMostNames && longest < 127; count *= alphabet.size()) {
    total += count;
    ++longest;
  }
  for (const std::string& name : vex::testing::AllNames(alphabet, longest)) {
    if (!Matches(a, name) || !Matches(b, name)) continue;
    VEX_FUZZ_CHECK(answer, what + " false no, name=[" + name + "]");
    VEX_FUZZ_CHECK(witness.empty() || witness.size() <= name.size(),
                   what + " longer than [" + name + "]");
    break;  // names come shortest first
  }
  return 0;
}
