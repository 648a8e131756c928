#ifndef VEX_CONVERSATION_PATTERN_SET_H_
#define VEX_CONVERSATION_PATTERN_SET_H_

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace vex {

// A fixed list of wildcard patterns asked together which is the first to
// match a text, with the answer WildcardMatch would give pattern by pattern.
//
// Most patterns cannot match most lines: the stretches of literal
// characters of a pattern must stand, case folded and in the pattern's
// order, in any text it matches. The set keeps those stretches and the pairs
// of adjacent letters in them, reads the pairs of a text in one pass, and
// runs the matcher only for the patterns whose pairs and stretches the text
// holds.
class PatternSet {
 public:
  // The patterns, at most kMaxPatterns, must outlive the set.
  explicit PatternSet(std::vector<const char*> patterns);

  // The index of the first pattern, in the order given, for which
  // WildcardMatch(pattern, text) is not 0; -1 when there is none.
  int FirstMatch(const char* text) const;
  bool MatchesAny(const char* text) const { return FirstMatch(text) >= 0; }

  // The stretches of at least two characters that every text the pattern
  // matches must contain one after the other, without overlapping, A-Z
  // folded to a-z. A blank in a stretch stands for a blank that a '~' needs.
  static std::vector<std::string> Stretches(const char* pattern);

  static constexpr size_t kMaxPatterns = 256;

  // Letters and one class for every other byte.
  static constexpr int kLetters = 27;

 private:
  static constexpr int kLetterPairs = kLetters * kLetters;
  // One bit per pattern.
  using Mask = std::array<uint64_t, kMaxPatterns / 64>;

  struct Entry {
    const char* pattern;
    std::vector<std::string> stretches;
    // The letter pairs of the stretches, rarest first, as indices below
    // kLetterPairs (first letter * kLetters + second).
    std::vector<uint16_t> pairs;
  };

  // Whether a text with these letter pairs holds those of `entry`.
  static bool HasPairs(const Entry& entry,
                       const std::bitset<kLetterPairs>& pairs);
  // Whether the folded text holds the stretches of `entry`, in order.
  static bool HasStretches(const Entry& entry, const char* folded);

  std::vector<Entry> entries_;
  // By letter pair, the patterns filed under it (their rarest pair), as
  // words_ words of a Mask.
  std::vector<uint64_t> keyed_;
  // The patterns without a letter pair, matched whatever the text.
  Mask always_{};
  // The words of a Mask in use.
  size_t words_ = 0;
};

}  // namespace vex

#endif  // VEX_CONVERSATION_PATTERN_SET_H_
