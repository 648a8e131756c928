#ifndef VEX_CONVERSATION_PATTERN_SET_H_
#define VEX_CONVERSATION_PATTERN_SET_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vex {

class PatternSet;

// A NUL-terminated text read once for a pattern set, to be asked about any
// of its patterns and needles: the set's strings that the text holds, and
// the text folded once the set needs it. The text and the set must outlive
// this object, and the text must stay as it is.
class ScannedText {
 public:
  // A bit for each pattern of a set, or for each of its strings.
  static constexpr size_t kMaskWords = 2;
  using Mask = std::array<uint64_t, kMaskWords>;
  static constexpr size_t kMaxStrings = kMaskWords * 64;

  // Whether the caller knows that the text has no A-Z, which saves looking.
  enum class Case { kAny, kFolded };

  ScannedText(const char* text, const PatternSet& set,
              Case letters = Case::kAny);
  ScannedText(const ScannedText&) = delete;
  ScannedText& operator=(const ScannedText&) = delete;

  // Null when the text given was null.
  const char* bytes() const { return text_; }
  // The set the text was read for.
  const PatternSet* set() const { return set_; }
  size_t length() const { return length_; }
  // The text with A-Z folded to a-z, or null when it is too long to be
  // folded here.
  const char* Folded() const { return hasCapitals_ ? FoldedCopy() : text_; }

 private:
  friend class PatternSet;

  static constexpr size_t kFoldedCapacity = 512;

  // Runs the text through the set's automaton.
  template <bool kMayHaveCapitals>
  void Read();
  // Folded() for a text with a capital in it.
  const char* FoldedCopy() const;

  const char* text_;
  const PatternSet* set_;
  size_t length_ = 0;
  // The set's strings met, A-Z folded, and where the last of each ended
  // (the place of its last byte); an end is set only for a string met.
  Mask found_{};
  std::array<uint32_t, kMaxStrings> lastEnd_;
  // The patterns whose rarest string the text holds, with those that have
  // none: only they may match.
  Mask candidates_{};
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

// A fixed list of wildcard patterns asked together which is the first to
// match a text, with the answer WildcardMatch would give pattern by pattern,
// and a fixed list of needles, texts asked whether they stand in it as
// FindText finds them.
//
// Most patterns cannot match most lines: the stretches of literal
// characters of a pattern must stand, case folded, in any text it matches.
// The set keeps those stretches and the needles in one automaton, which
// reads a text once, byte by byte (ScannedText), and tells which of them it
// holds; the rest of a pattern's tests, and the matcher, run only for the
// patterns whose stretches the text holds.
class PatternSet {
 public:
  static constexpr size_t kMaxPatterns = ScannedText::kMaskWords * 64;

  // At most kMaxPatterns patterns; the patterns and needles must outlive
  // the set.
  explicit PatternSet(std::vector<const char*> patterns,
                      std::vector<const char*> needles = {});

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

  // The needles from `begin` up to `end` (not included), to be asked
  // together.
  struct NeedleGroup {
    size_t begin = 0;
    size_t end = 0;
    // The strings of those needles, and whether any of them has none.
    ScannedText::Mask strings{};
    bool anyUnread = false;
  };
  NeedleGroup Needles(size_t begin, size_t end) const;
  // Whether FindText(within, needle) != nullptr for any needle of the
  // group, where `within` is the text read or a part of it that ends where
  // it ends.
  bool AnyFoundIn(const ScannedText& text, const NeedleGroup& group,
                  const char* within) const;

  // The stretches of at least two characters that every text the pattern
  // matches must contain one after the other, without overlapping, A-Z
  // folded to a-z. A blank in a stretch stands for a blank that a '~' needs.
  static std::vector<std::string> Stretches(const char* pattern);

 private:
  friend class ScannedText;

  struct Entry {
    const char* pattern;
    std::vector<std::string> stretches;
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

  struct Needle {
    const char* text;
    size_t size;
    // Its string in the automaton, or -1 when it has none.
    int string = -1;
    // A needle with A-Z is found in the folded text only where it may be.
    bool hasCapitals = false;
  };

  // FirstMatch of a text read, when it is no later question of the same
  // search.
  int Search(const ScannedText& text, size_t begin, size_t end) const;
  // Whether `entry`, a candidate, matches `text`.
  static bool Matches(const Entry& entry, const ScannedText& text);
  // The first of the text's candidates from `begin` on that matches it, or
  // size().
  size_t FirstOf(const ScannedText& text, size_t begin) const;
  // The form of `pattern`, and for kPrefixBlanks the blanks it needs.
  static Entry::Form FormOf(const char* pattern, uint8_t* blanks);
  // Whether the folded text, which ends at `end`, holds the stretches of
  // `entry`, in order.
  static bool HasStretches(const Entry& entry, const char* folded,
                           const char* end);
  // Makes the automaton that finds `strings`, at most kMaxStrings.
  void MakeAutomaton(const std::vector<std::string>& strings);

  std::vector<Entry> entries_;
  std::vector<Needle> needles_;
  // The patterns without a string, possible whatever the text.
  ScannedText::Mask always_{};
  // By string, the patterns whose rarest string it is.
  std::vector<ScannedText::Mask> keyed_;

  // The automaton over classes of bytes (class 0: bytes in no string; A-Z
  // in the class of a-z). A state is kept as the place of its row in
  // next_, a row being 1 << strideShift_ wide; the rows from firstOutput_
  // on are the states that end strings, whose strings are listed in
  // outputs_ from outputBegin_[n] up to outputBegin_[n + 1], n counting
  // those states.
  std::array<uint8_t, 256> classOf_{};
  unsigned strideShift_ = 0;
  uint32_t firstOutput_ = UINT32_MAX;
  std::vector<uint16_t> next_;
  std::vector<uint32_t> outputBegin_;
  std::vector<uint8_t> outputs_;
};

}  // namespace vex

#endif  // VEX_CONVERSATION_PATTERN_SET_H_
