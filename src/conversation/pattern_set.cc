#include "conversation/pattern_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "conversation/wildcard_match.h"
#include "core/text.h"

namespace vex {

namespace {

// Texts up to this long are folded on the stack for the stretch test;
// longer ones skip it.
constexpr size_t kFoldedCapacity = 512;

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

int LetterIndex(unsigned char c) { return kLetterIndex[c]; }

// How rarely a letter occurs in chat, 0 for the most common.
int Rarity(int letter) {
  static constexpr char kByFrequency[] = "etaoinshrdlcumwfgypbvkjxqz";
  return static_cast<int>(std::strchr(kByFrequency, 'a' + letter) -
                          kByFrequency);
}

int PairRarity(uint16_t pair) {
  return Rarity(pair / PatternSet::kLetters) +
         Rarity(pair % PatternSet::kLetters);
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

PatternSet::PatternSet(std::vector<const char*> patterns) {
  if (patterns.size() > kMaxPatterns) std::abort();
  words_ = (patterns.size() + 63) / 64;
  keyed_.assign(kLetterPairs * words_, 0);
  entries_.reserve(patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i) {
    Entry entry{patterns[i], Stretches(patterns[i]), {}};
    for (const std::string& stretch : entry.stretches) {
      for (size_t k = 0; k + 1 < stretch.size(); ++k) {
        const int first = LetterIndex(stretch[k]);
        const int second = LetterIndex(stretch[k + 1]);
        if (first == kNotALetter || second == kNotALetter) continue;
        const auto pair = static_cast<uint16_t>(first * kLetters + second);
        if (std::find(entry.pairs.begin(), entry.pairs.end(), pair) ==
            entry.pairs.end()) {
          entry.pairs.push_back(pair);
        }
      }
    }
    // The rarest pair first: it is the likeliest to be missing, and the
    // pattern is filed under it.
    std::stable_sort(
        entry.pairs.begin(), entry.pairs.end(),
        [](uint16_t a, uint16_t b) { return PairRarity(a) > PairRarity(b); });
    uint64_t& filed = entry.pairs.empty()
                          ? always_[i / 64]
                          : keyed_[entry.pairs.front() * words_ + i / 64];
    filed |= uint64_t{1} << (i % 64);
    entries_.push_back(std::move(entry));
  }
}

int PatternSet::FirstMatch(const char* text) const {
  if (text == nullptr || entries_.empty()) return -1;
  // One pass over the letter pairs of the text: the patterns filed under
  // them, and all the pairs for the test of each such pattern.
  Mask candidates = always_;
  std::bitset<kLetterPairs> pairs;
  // Pairs with a byte that is no letter are read too: no pattern is filed
  // under them and none asks for them.
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  int previous = kNotALetter;
  for (; *t != '\0'; ++t) {
    const int letter = LetterIndex(*t);
    const int pair = previous * kLetters + letter;
    pairs.set(pair);
    const uint64_t* filed = &keyed_[static_cast<size_t>(pair) * words_];
    for (size_t w = 0; w < words_; ++w) candidates[w] |= filed[w];
    previous = letter;
  }
  // The text folded, made only when a pattern gets as far as its stretches.
  const size_t length =
      static_cast<size_t>(t - reinterpret_cast<const unsigned char*>(text));
  char folded[kFoldedCapacity];
  bool foldedYet = false;
  for (size_t w = 0; w < words_; ++w) {
    for (uint64_t bits = candidates[w]; bits != 0; bits &= bits - 1) {
      const Entry& entry =
          entries_[w * 64 + static_cast<size_t>(std::countr_zero(bits))];
      if (!HasPairs(entry, pairs)) continue;
      if (length < kFoldedCapacity && !entry.stretches.empty()) {
        if (!foldedYet) {
          for (size_t i = 0; i <= length; ++i) folded[i] = FoldAscii(text[i]);
          foldedYet = true;
        }
        if (!HasStretches(entry, folded)) continue;
      }
      if (WildcardMatch(entry.pattern, text) != 0) {
        return static_cast<int>(&entry - entries_.data());
      }
    }
  }
  return -1;
}

bool PatternSet::HasPairs(const Entry& entry,
                          const std::bitset<kLetterPairs>& pairs) {
  for (uint16_t pair : entry.pairs) {
    if (!pairs.test(pair)) return false;
  }
  return true;
}

bool PatternSet::HasStretches(const Entry& entry, const char* folded) {
  // Each stretch to the right of the one before: the leftmost place for each
  // leaves the most room for the rest.
  for (const std::string& stretch : entry.stretches) {
    const char* at = std::strstr(folded, stretch.c_str());
    if (at == nullptr) return false;
    folded = at + stretch.size();
  }
  return true;
}

}  // namespace vex
