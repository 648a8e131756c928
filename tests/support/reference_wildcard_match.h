#ifndef VEX_TESTS_SUPPORT_REFERENCE_WILDCARD_MATCH_H_
#define VEX_TESTS_SUPPORT_REFERENCE_WILDCARD_MATCH_H_

namespace vex::testing {

// The first version of WildcardMatch (whole = false) and WildcardMatchWhole
// (whole = true), frozen as the reference of the differential check.
int ReferenceWildcardMatch(const char* pattern, const char* text, bool whole);

}  // namespace vex::testing

#endif  // VEX_TESTS_SUPPORT_REFERENCE_WILDCARD_MATCH_H_
