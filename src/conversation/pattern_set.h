#ifndef VEX_CONVERSATION_PATTERN_SET_H_
#define VEX_CONVERSATION_PATTERN_SET_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vex {

class PatternSet;

// A NUL-terminated text read once, to be asked by any number of pattern
// sets: the pairs of adjacent letters it holds, and the text folded once a
// set needs it. The text must outlive this object and stay as it is.
class ScannedText {
 public:
  // Letters and one class for every other byte.
  static constexpr int kLetters = 27;
  static constexpr int kLetterPairs = kLetters * kLetters;

  explicit ScannedText(const char* text);
  // Also notes which patterns of `set` the letter pairs leave possible, so
  // that asking the set for any range of its patterns passes over the
  // others at once. The set must outlive this object.
  ScannedText(const char* text, const PatternSet& set);
  ScannedText(const ScannedText&) = delete;
  ScannedText& operator=(const ScannedText&) = delete;

  // Null when the text given was null.
  const char* bytes() const { return text_; }
  // The set the text was read for, or null.
  const PatternSet* set() const { return set_; }
  size_t length() const { return length_; }
  bool HasPair(int pair) const {
    return (pairs_[static_cast<size_t>(pair) / 64] >> (pair % 64)) & 1;
  }
  // The text with A-Z folded to a-z, or null when it is too long to be
  // folded here.
  const char* Folded() const { return hasCapitals_ ? FoldedCopy() : text_; }

 private:
  friend class PatternSet;
  friend class NeedleList;

  static constexpr size_t kFoldedCapacity = 512;

  // Notes the text's letter pairs and its length, and calls onPair with
  // every pair met, as HasPair takes them.
  template <typename OnPair>
  void Read(OnPair onPair);
  static constexpr size_t kMaskWords = 4;

  // Folded() for a text with a capital in it.
  const char* FoldedCopy() const;

  const char* text_;
  size_t length_ = 0;
  // Set by Read.
  std::array<uint64_t, (kLetterPairs + 63) / 64> pairs_;
  // The set that candidates_ is for, and a bit for each of its patterns
  // that the text's letter pairs leave possible.
  const PatternSet* set_ = nullptr;
  std::array<uint64_t, kMaskWords> candidates_{};
  // What set_ last answered: no pattern from searchedFrom_ up to
  // firstFound_ matches, and firstFound_ does unless it is the set's size.
  // The responders ask for their groups in the set's order, so one search
  // serves them all.
  mutable size_t searchedFrom_ = SIZE_MAX;
  mutable size_t firstFound_ = 0;
  bool hasCapitals_ = false;
  mutable bool foldedYet_ = false;
  mutable const char* foldedText_ = nullptr;
  mutable char folded_[kFoldedCapacity];
};

// A text to look for in scanned texts as FindText looks for it, with the
// pairs of adjacent bytes that any text holding it must have, worked out
// once: most texts are passed over by those. The text must outlive this.
class Needle {
 public:
  explicit Needle(const char* needle);

  // FindText(within, needle) != nullptr, where `within` is `text` or a
  // part of it that ends where it ends.
  bool FoundIn(const ScannedText& text) const {
    return FoundIn(text, text.bytes());
  }
  bool FoundIn(const ScannedText& text, const char* within) const;

 private:
  friend class NeedleList;

  // Whether the text holds every pair of bytes of the needle.
  bool Possible(const ScannedText& text) const {
    for (uint16_t pair : pairs_) {
      if (!text.HasPair(pair)) return false;
    }
    return true;
  }

  const char* needle_;
  size_t size_;
  std::vector<uint16_t> pairs_;
};

// Needles asked together whether any of them is in a text: the rarest
// pair of each is looked for in one pass, so that a text which holds none of
// them is passed over at once.
class NeedleList {
 public:
  // The texts must outlive the list.
  explicit NeedleList(std::vector<const char*> needles);

  // Whether any needle.FoundIn(text, within).
  bool AnyFoundIn(const ScannedText& text, const char* within) const;

 private:
  std::vector<Needle> needles_;
  // A needle without a pair of bytes may be in any text.
  bool alwaysPossible_ = false;
  // The words of ScannedText's pair bits that hold a needle's rarest pair,
  // with those pairs' bits.
  std::vector<std::pair<uint16_t, uint64_t>> rarest_;
};

// A fixed list of wildcard patterns asked together which is the first to
// match a text, with the answer WildcardMatch would give pattern by pattern.
//
// Most patterns cannot match most lines: the stretches of literal
// characters of a pattern must stand, case folded and in the pattern's
// order, in any text it matches. The set keeps those stretches and the pairs
// of adjacent letters in them; a text is read once for its letter pairs
// (ScannedText), and the matcher runs only for the patterns whose pairs
// and stretches the text holds.
class PatternSet {
 public:
  static constexpr size_t kMaxPatterns = 256;

  // At most kMaxPatterns patterns, which must outlive the set.
  explicit PatternSet(std::vector<const char*> patterns);

  size_t size() const { return entries_.size(); }

  // The index of the first pattern, in the order given, for which
  // WildcardMatch(pattern, text) is not 0; -1 when there is none.
  int FirstMatch(const char* text) const;
  bool MatchesAny(const char* text) const { return FirstMatch(text) >= 0; }
  // The same for the patterns from `begin` up to `end` (not included) of a
  // text already read: the first of them that matches, or -1. Quickest for
  // a text read for this set.
  int FirstMatch(const ScannedText& text, size_t begin, size_t end) const {
    // The responders' later questions, answered by their first search.
    if (text.set_ == this && text.searchedFrom_ <= begin &&
        begin <= text.firstFound_ && begin < end) {
      return text.firstFound_ < end && text.firstFound_ < entries_.size()
                 ? static_cast<int>(text.firstFound_)
                 : -1;
    }
    return Search(text, begin, end);
  }

  // The stretches of at least two characters that every text the pattern
  // matches must contain one after the other, without overlapping, A-Z
  // folded to a-z. A blank in a stretch stands for a blank that a '~' needs.
  static std::vector<std::string> Stretches(const char* pattern);

 private:
  struct Entry {
    const char* pattern;
    std::vector<std::string> stretches;
    // The letter pairs of the stretches after the rarest, which is in
    // keys_, as ScannedText::HasPair takes them (first letter *
    // ScannedText::kLetters + second).
    std::vector<uint16_t> otherPairs;
    // What the text must begin with, folded: the literal characters that
    // open the pattern, which the matcher meets before it can retry.
    std::string prefix;
    // A letter or digit that ends the pattern, folded, else 0: the text
    // ends with it, the last literal being the one that may repeat.
    char last = '\0';
    // Forms whose every match the tests above tell without the matcher:
    // "*ab*cd*", whose stretches in order are all it asks; "ab*", its
    // prefix; "ab", its prefix and then only its last byte again; "ab~*",
    // its prefix and then at least `blanks` blanks.
    enum class Form : uint8_t {
      kAny,
      kStretches,
      kPrefix,
      kWhole,
      kPrefixBlanks
    };
    Form form = Form::kAny;
    uint8_t blanks = 0;
  };

  // A letter pair and the patterns whose rarest pair it is.
  struct Key {
    uint16_t pair;
    std::array<uint64_t, ScannedText::kMaskWords> patterns;
  };

  friend class ScannedText;
  // FirstMatch of a text read, when it is no later question of the same
  // search.
  int Search(const ScannedText& text, size_t begin, size_t end) const;
  // The bits of the patterns that `text` may match, by its letter pairs.
  void Candidates(const ScannedText& text,
                  std::array<uint64_t, ScannedText::kMaskWords>* bits) const;
  // Whether `entry`, which its rarest pair lets through, matches `text`.
  static bool Matches(const Entry& entry, const ScannedText& text);
  // The first of the `candidates` from `begin` up to `end` (not included)
  // that matches `text`, or `end`.
  size_t FirstOf(
      const ScannedText& text,
      const std::array<uint64_t, ScannedText::kMaskWords>& candidates,
      size_t begin, size_t end) const;
  // The form of `pattern`, and for kPrefixBlanks the blanks it needs.
  static Entry::Form FormOf(const char* pattern, uint8_t* blanks);
  // Whether the folded text, which ends at `end`, holds the stretches of
  // `entry`, in order.
  static bool HasStretches(const Entry& entry, const char* folded,
                           const char* end);

  std::vector<Entry> entries_;
  // The rarest letter pairs of the patterns, the likeliest to be missing
  // from a text, each with the patterns it is the rarest pair of.
  std::vector<Key> keys_;
  // By letter pair, its place in keys_, or -1.
  std::array<int16_t, ScannedText::kLetterPairs> keyOf_;
  // The patterns without a letter pair, possible whatever the text.
  std::array<uint64_t, ScannedText::kMaskWords> always_{};
};

}  // namespace vex

#endif  // VEX_CONVERSATION_PATTERN_SET_H_
