#ifndef VEX_TESTS_SUPPORT_PATTERN_INTERSECTION_ORACLE_H_
#define VEX_TESTS_SUPPORT_PATTERN_INTERSECTION_ORACLE_H_

// Brute force for checking PatternsMayShareName: every name up to a length
// over a small alphabet, and which patterns it may answer inexactly for.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vex::testing {

// Every name of 1 to `longest` bytes over `alphabet`, shortest first.
std::vector<std::string> AllNames(std::string_view alphabet, size_t longest);

// The alphabet that decides every question about `a` and `b`: each byte
// that either pattern may compare (A-Z folded), a blank, and one byte that
// neither compares (the matcher treats all such bytes alike).
std::string DecidingAlphabet(std::string_view a, std::string_view b);

// True when a stretch of `pattern` between two '*' (or an end) holds two
// '%' runs, read as the matcher reads the pattern: up to a NUL, with
// backslash quoting, and '%' runs next to a '*' counting as that '*'. Only
// for such a pattern may the intersection answer true without a name.
bool HasTwoPercentRunsInAStretch(std::string_view pattern);

}  // namespace vex::testing

#endif  // VEX_TESTS_SUPPORT_PATTERN_INTERSECTION_ORACLE_H_
