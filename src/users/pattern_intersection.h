#ifndef VEX_USERS_PATTERN_INTERSECTION_H_
#define VEX_USERS_PATTERN_INTERSECTION_H_

#include <string>
#include <string_view>

namespace vex {

// Whether some name of 1 to 127 characters matches both access patterns,
// i.e. WildcardMatchWhole gives non-zero for each. A privilege check relies
// on it, so it never answers false when such a name exists.
//
// The answer is exact unless a pattern holds two '%' runs with no '*'
// between them; for such a pattern it may be true when no name matches
// both (pattern_intersection.cc says why). When the answer is true and
// `witness` is not null, `*witness` is a shortest name that the matcher
// accepts for both patterns, or empty in that inexact case when the name
// found fails the matcher.
//
// Meant for access patterns, of at most 127 bytes: time and memory grow
// with the product of the two lengths (a few hundred microseconds and
// 64 KiB at most for two patterns of 127 bytes).
bool PatternsMayShareName(std::string_view a, std::string_view b,
                          std::string* witness = nullptr);

}  // namespace vex

#endif  // VEX_USERS_PATTERN_INTERSECTION_H_
