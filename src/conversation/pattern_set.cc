#include "conversation/pattern_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "conversation/text_functions.h"
#include "conversation/wildcard_match.h"
#include "core/text.h"

namespace vex {

namespace {

// 0 to 25 for a letter of either case, kNotALetter for any other byte. Only
// A-Z fold, as in the matcher.
constexpr int kNotALetter = 26;
constexpr std::array<uint8_t, 256> kLetterIndex = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c >= 'a' && c <= 'z'   ? c - 'a'
               : c >= 'A' && c <= 'Z' ? c - 'A'
                                      : kNotALetter;
  }
  return table;
}();

// kLetterIndex with kCapital added for A-Z, which Folded changes.
constexpr unsigned kLetterMask = 0x1F;
constexpr unsigned kCapital = 0x20;
constexpr std::array<uint8_t, 256> kLetterCode = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<uint8_t>(kLetterIndex[c] |
                                    (c >= 'A' && c <= 'Z' ? kCapital : 0));
  }
  return table;
}();

// The first place from `from` on where the `size` bytes at `bytes` stand
// whole before `end`, or null; null for no bytes, as FindText. `end` is the
// NUL that ends the text, and `bytes` end with a NUL after `size` bytes.
const char* FindBytes(const char* from, const char* end, const char* bytes,
                      size_t size) {
  if (size == 0) return nullptr;
  // Lines are short: a plain loop costs less than a call for them. strstr
  // takes the longer ones, and stays quick where the first byte stands at
  // every place (a run of blanks, and bytes that open with a blank).
  if (end - from > 32) return std::strstr(from, bytes);
  const char first = bytes[0];
  for (;;) {
    if (static_cast<size_t>(end - from) < size) return nullptr;
    while (*from != first) {
      if (static_cast<size_t>(end - ++from) < size) return nullptr;
    }
    size_t i = 1;
    while (i < size && from[i] == bytes[i]) ++i;
    if (i == size) return from;
    ++from;
  }
}

// How rarely a letter occurs in chat, 0 for the most common; the class of
// the other bytes, blanks among them, is commoner than any letter.
int Rarity(int letter) {
  static constexpr char kByFrequency[] = "etaoinshrdlcumwfgypbvkjxqz";
  if (letter >= kNotALetter) return -ScannedText::kLetters;
  return static_cast<int>(std::strchr(kByFrequency, 'a' + letter) -
                          kByFrequency);
}

// Pairs that nearly every line of chat holds, though their letters alone
// would not say so ("you" is in most lines said to the bot).
constexpr const char* kCommonPairs[] = {
    "th", "he", "in", "er", "an", "re", "on", "at", "en", "nd", "es", "or",
    "te", "is", "it", "ar", "st", "to", "ha", "ou", "yo", "me", "hi", "ea",
    "wh", "ho", "ow", "my", "ey", "we", "ll", "ve", "ne", "se", "le", "lo"};

int PairRarity(uint16_t pair) {
  const int first = pair / ScannedText::kLetters;
  const int second = pair % ScannedText::kLetters;
  int rarity = Rarity(first) + Rarity(second);
  for (const char* common : kCommonPairs) {
    if (common[0] - 'a' == first && common[1] - 'a' == second) {
      rarity -= 2 * ScannedText::kLetters;
    }
  }
  return rarity;
}

// A byte that the matcher compares with one text byte, itself, case folded.
// A blank is one too, unless a '~' takes it in; it is left out to keep the
// rules short.
bool IsPlainLiteral(char c) {
  return c != '\0' && c != '*' && c != '?' && c != '%' && c != '~' &&
         c != '\\' && c != ' ';
}

}  // namespace

std::vector<std::string> PatternSet::Stretches(const char* pattern) {
  // The matcher walks pattern and text forwards together: consecutive
  // literal bytes of a pattern meet consecutive text bytes, and what the
  // pattern asks for earlier meets text further to the left. A '~' meets a
  // whole run of blanks, so the literal just before it is followed by a
  // blank in the text, and the literal just after it follows one; each '~'
  // lends its blank to one side only, so that no text byte serves two
  // stretches. A backslash and the byte it quotes end a stretch.
  std::vector<std::string> stretches;
  std::string stretch;
  bool blankBefore = false;  // the last byte was a '~' not yet lent
  auto close = [&] {
    if (stretch.size() >= 2) stretches.push_back(stretch);
    stretch.clear();
  };
  for (const char* p = pattern;; ++p) {
    if (IsPlainLiteral(*p)) {
      if (blankBefore) stretch.assign(1, ' ');
      blankBefore = false;
      stretch += FoldAscii(*p);
      continue;
    }
    if (*p == '~') {
      if (stretch.empty()) {
        blankBefore = true;
      } else {
        stretch += ' ';
        close();
      }
      // Blanks and further '~' right behind it belong to the same run.
      while (p[1] == '~' || p[1] == ' ') ++p;
      continue;
    }
    close();
    blankBefore = false;
    if (*p == '\0') break;
    if (*p == '\\' && *++p == '\0') break;
  }
  return stretches;
}

template <typename OnPair>
void ScannedText::Read(OnPair onPair) {
  pairs_.fill(0);
  if (text_ == nullptr) return;
  // Pairs with a byte that is no letter are noted too: no pattern asks for
  // them, but a needle may begin with one. The first byte pairs with a
  // byte that is no letter, as if one stood before it. The text's bytes
  // are no pair bits, which the compiler is told so that it need not read
  // them again after every store.
  uint64_t* __restrict const pairs = pairs_.data();
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text_);
  unsigned previous = kNotALetter * kLetters;
  unsigned capitals = 0;
  for (unsigned c = *t; c != '\0'; c = *++t) {
    const unsigned code = kLetterCode[c];
    capitals |= code;
    const unsigned letter = code & kLetterMask;
    const unsigned pair = previous + letter;
    pairs[pair / 64] |= uint64_t{1} << (pair % 64);
    onPair(pair);
    previous = letter * kLetters;
  }
  hasCapitals_ = (capitals & kCapital) != 0;
  length_ =
      static_cast<size_t>(t - reinterpret_cast<const unsigned char*>(text_));
}

ScannedText::ScannedText(const char* text) : text_(text) {
  Read([](unsigned) {});
}

ScannedText::ScannedText(const char* text, const PatternSet& set)
    : text_(text), set_(&set) {
  auto candidates = set.always_;
  const int16_t* const keyOf = set.keyOf_.data();
  const PatternSet::Key* const keys = set.keys_.data();
  Read([&candidates, keyOf, keys](unsigned pair) {
    const int key = keyOf[pair];
    if (key < 0) return;
    const auto& patterns = keys[key].patterns;
    for (size_t w = 0; w < kMaskWords; ++w) candidates[w] |= patterns[w];
  });
  candidates_ = candidates;
}

Needle::Needle(const char* needle)
    : needle_(needle), size_(std::strlen(needle)) {
  const auto* n = reinterpret_cast<const unsigned char*>(needle);
  if (n[0] == '\0') return;
  for (; n[1] != '\0'; ++n) {
    const auto pair = static_cast<uint16_t>(
        kLetterIndex[n[0]] * ScannedText::kLetters + kLetterIndex[n[1]]);
    if (std::find(pairs_.begin(), pairs_.end(), pair) == pairs_.end()) {
      pairs_.push_back(pair);
    }
  }
  // The rarest first: it is the likeliest to be missing.
  std::stable_sort(pairs_.begin(), pairs_.end(), [](uint16_t a, uint16_t b) {
    return PairRarity(a) > PairRarity(b);
  });
}

bool Needle::FoundIn(const ScannedText& text, const char* within) const {
  if (within == nullptr || !Possible(text)) return false;
  return FindBytes(within, text.bytes() + text.length(), needle_, size_) !=
         nullptr;
}

const char* ScannedText::FoldedCopy() const {
  if (!foldedYet_) {
    foldedYet_ = true;
    if (length_ >= kFoldedCapacity) {
      foldedText_ = nullptr;
    } else {
      for (size_t i = 0; i <= length_; ++i) folded_[i] = FoldAscii(text_[i]);
      foldedText_ = folded_;
    }
  }
  return foldedText_;
}

NeedleList::NeedleList(std::vector<const char*> needles) {
  for (const char* text : needles) {
    const Needle& needle = needles_.emplace_back(text);
    if (needle.pairs_.empty()) {
      alwaysPossible_ = true;
      continue;
    }
    const uint16_t pair = needle.pairs_.front();
    const auto word = static_cast<uint16_t>(pair / 64);
    const uint64_t bit = uint64_t{1} << (pair % 64);
    auto at =
        std::find_if(rarest_.begin(), rarest_.end(),
                     [word](const auto& each) { return each.first == word; });
    if (at == rarest_.end()) {
      rarest_.emplace_back(word, bit);
    } else {
      at->second |= bit;
    }
  }
}

bool NeedleList::AnyFoundIn(const ScannedText& text, const char* within) const {
  if (within == nullptr) return false;
  bool possible = alwaysPossible_;
  for (const auto& [word, bits] : rarest_) {
    if ((text.pairs_[word] & bits) != 0) {
      possible = true;
      break;
    }
  }
  if (!possible) return false;
  const char* const end = text.bytes() + text.length();
  for (const Needle& needle : needles_) {
    if (needle.Possible(text) &&
        FindBytes(within, end, needle.needle_, needle.size_) != nullptr) {
      return true;
    }
  }
  return false;
}

PatternSet::PatternSet(std::vector<const char*> patterns) {
  if (patterns.size() > kMaxPatterns) std::abort();
  keyOf_.fill(-1);
  entries_.reserve(patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i) {
    Entry entry{patterns[i], Stretches(patterns[i]), {}, {}, '\0'};
    entry.form = FormOf(patterns[i], &entry.blanks);
    for (const char* p = patterns[i];
         *p != '\0' && std::strchr("*?%~\\", *p) == nullptr; ++p) {
      entry.prefix += FoldAscii(*p);
    }
    const size_t length = std::strlen(patterns[i]);
    const char end = length > 0 ? patterns[i][length - 1] : '\0';
    if ((end >= 'a' && end <= 'z') || (end >= 'A' && end <= 'Z') ||
        (end >= '0' && end <= '9')) {
      entry.last = FoldAscii(end);
    }
    std::vector<uint16_t> pairs;
    for (const std::string& stretch : entry.stretches) {
      for (size_t k = 0; k + 1 < stretch.size(); ++k) {
        const int first = kLetterIndex[static_cast<unsigned char>(stretch[k])];
        const int second =
            kLetterIndex[static_cast<unsigned char>(stretch[k + 1])];
        if (first == kNotALetter || second == kNotALetter) continue;
        const auto pair =
            static_cast<uint16_t>(first * ScannedText::kLetters + second);
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) {
          pairs.push_back(pair);
        }
      }
    }
    const uint64_t bit = uint64_t{1} << (i % 64);
    if (pairs.empty()) {
      always_[i / 64] |= bit;
    } else {
      // The rarest pair first: it is the likeliest to be missing, and the
      // pattern is filed under it.
      std::stable_sort(pairs.begin(), pairs.end(), [](uint16_t a, uint16_t b) {
        return PairRarity(a) > PairRarity(b);
      });
      auto key = std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) {
        return k.pair == pairs.front();
      });
      if (key == keys_.end()) {
        keyOf_[pairs.front()] = static_cast<int16_t>(keys_.size());
        key = keys_.insert(keys_.end(), {pairs.front(), {}});
      }
      key->patterns[i / 64] |= bit;
      entry.otherPairs.assign(pairs.begin() + 1, pairs.end());
    }
    entries_.push_back(std::move(entry));
  }
}

void PatternSet::Candidates(
    const ScannedText& text,
    std::array<uint64_t, ScannedText::kMaskWords>* bits) const {
  *bits = always_;
  for (const Key& key : keys_) {
    if (!text.HasPair(key.pair)) continue;
    for (size_t w = 0; w < bits->size(); ++w) (*bits)[w] |= key.patterns[w];
  }
}

int PatternSet::FirstMatch(const char* text) const {
  if (text == nullptr || entries_.empty()) return -1;
  return FirstMatch(ScannedText(text, *this), 0, entries_.size());
}

int PatternSet::Search(const ScannedText& text, size_t begin,
                       size_t end) const {
  if (text.bytes() == nullptr) return -1;
  if (end > entries_.size()) end = entries_.size();
  if (begin >= end) return -1;
  size_t found;
  if (text.set_ == this) {
    // One search to the set's end answers every later question that
    // begins no further on than the match it found.
    if (begin < text.searchedFrom_ || begin > text.firstFound_) {
      text.searchedFrom_ = begin;
      text.firstFound_ =
          FirstOf(text, text.candidates_, begin, entries_.size());
    }
    found = text.firstFound_;
  } else {
    std::array<uint64_t, ScannedText::kMaskWords> candidates;
    Candidates(text, &candidates);
    found = FirstOf(text, candidates, begin, end);
  }
  return found < end ? static_cast<int>(found) : -1;
}

size_t PatternSet::FirstOf(
    const ScannedText& text,
    const std::array<uint64_t, ScannedText::kMaskWords>& candidates,
    size_t begin, size_t end) const {
  for (size_t w = begin / 64; w * 64 < end; ++w) {
    uint64_t bits = candidates[w];
    // Only the patterns from begin to end.
    if (w == begin / 64) bits &= ~uint64_t{0} << (begin % 64);
    if (w == (end - 1) / 64 && end % 64 != 0) {
      bits &= ~(~uint64_t{0} << (end % 64));
    }
    for (; bits != 0; bits &= bits - 1) {
      const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(bits));
      if (Matches(entries_[i], text)) return i;
    }
  }
  return end;
}

bool PatternSet::Matches(const Entry& entry, const ScannedText& text) {
  // A text too long to fold here goes to the matcher untested.
  const char* folded = text.Folded();
  if (folded != nullptr) {
    const size_t length = text.length();
    if (entry.last != '\0' &&
        (length == 0 || folded[length - 1] != entry.last)) {
      return false;
    }
    // The first byte alone turns most of them away; the text's NUL is
    // no byte of a prefix.
    const size_t prefixLength = entry.prefix.size();
    if (prefixLength > 0 &&
        (folded[0] != entry.prefix[0] || prefixLength > length ||
         std::memcmp(folded + 1, entry.prefix.data() + 1, prefixLength - 1) !=
             0)) {
      return false;
    }
  }
  for (uint16_t pair : entry.otherPairs) {
    if (!text.HasPair(pair)) return false;
  }
  if (folded == nullptr) return WildcardMatch(entry.pattern, text.bytes()) != 0;
  const char* const end = folded + text.length();
  switch (entry.form) {
    case Entry::Form::kStretches:
      return HasStretches(entry, folded, end);
    case Entry::Form::kPrefix:
      return true;
    case Entry::Form::kWhole: {
      const char repeated = entry.prefix.back();
      for (const char* p = folded + entry.prefix.size(); p < end; ++p) {
        if (*p != repeated) return false;
      }
      return true;
    }
    case Entry::Form::kPrefixBlanks: {
      const char* p = folded + entry.prefix.size();
      for (size_t n = 0; n < entry.blanks; ++n) {
        if (p[n] != ' ') return false;
      }
      return true;
    }
    case Entry::Form::kAny:
      break;
  }
  if (!HasStretches(entry, folded, end)) return false;
  return WildcardMatch(entry.pattern, text.bytes()) != 0;
}

PatternSet::Entry::Form PatternSet::FormOf(const char* pattern,
                                           uint8_t* blanks) {
  // The matcher takes a literal byte by byte, a blank in a pattern too, and
  // an opening without wildcards that fails ends the match; once a '*' is
  // met with nothing but '*' after it, any rest matches.
  const std::string_view p(pattern);
  size_t opening = 0;
  while (opening < p.size() && IsPlainLiteral(p[opening])) ++opening;
  if (opening > 0) {
    if (opening == p.size()) return Entry::Form::kWhole;
    size_t at = opening;
    // A '~' takes every blank of the text there, and needs as many as it
    // and the blanks right behind it.
    if (p[at] == '~') {
      while (at < p.size() && (p[at] == '~' || p[at] == ' ')) ++at;
      if (at - opening > UINT8_MAX) return Entry::Form::kAny;
    }
    if (at == p.size() ||
        p.find_first_not_of('*', at) != std::string_view::npos) {
      return Entry::Form::kAny;
    }
    if (at == opening) return Entry::Form::kPrefix;
    *blanks = static_cast<uint8_t>(at - opening);
    return Entry::Form::kPrefixBlanks;
  }
  // Only '*' and stretches of two literal bytes or more, '*' at both ends:
  // a '*' retries until its stretch is found, and the leftmost place found
  // leaves the most room for the rest.
  if (p.size() < 4 || p.front() != '*' || p.back() != '*') {
    return Entry::Form::kAny;
  }
  size_t run = 0;
  bool anyRun = false;
  for (char c : p) {
    if (c == '*') {
      if (run == 1) return Entry::Form::kAny;
      anyRun = anyRun || run > 0;
      run = 0;
    } else if (IsPlainLiteral(c)) {
      ++run;
    } else {
      return Entry::Form::kAny;
    }
  }
  return anyRun ? Entry::Form::kStretches : Entry::Form::kAny;
}

bool PatternSet::HasStretches(const Entry& entry, const char* folded,
                              const char* end) {
  // Each stretch to the right of the one before: the leftmost place for each
  // leaves the most room for the rest.
  for (const std::string& stretch : entry.stretches) {
    folded = FindBytes(folded, end, stretch.data(), stretch.size());
    if (folded == nullptr) return false;
    folded += stretch.size();
  }
  return true;
}

}  // namespace vex
