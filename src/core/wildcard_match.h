#ifndef VEX_CORE_WILDCARD_MATCH_H_
#define VEX_CORE_WILDCARD_MATCH_H_

namespace vex {

// Matches `text` against `pattern` and scores the match; 0 means no match.
// Pattern characters: '*' any run, '?' one character, '%' a run of
// non-blanks, '~' one or more blanks, backslash quotes the next character;
// letters compare without regard to A-Z case. Null or empty arguments give 0.
// Pure: no state, no allocation, no recursion.
int WildcardMatch(const char* pattern, const char* text);

// The same match without the small-talk rule that lets a pattern's last
// literal repeat ("hi" answering "hii"): the pattern must cover the whole
// text. For access patterns, where "Owner" must not also name "Ownerr".
int WildcardMatchWhole(const char* pattern, const char* text);

// WildcardMatchWhole when `whole`, else WildcardMatch, adding to `*steps` the
// turns of the matcher's main loop (one per pattern character decided or
// retry begun; every inner loop passes characters that its turn consumes).
// For the fuzzing harness, which bounds the work of one call.
int WildcardMatchCountingSteps(const char* pattern, const char* text,
                               bool whole, long* steps);

}  // namespace vex

#endif  // VEX_CORE_WILDCARD_MATCH_H_
