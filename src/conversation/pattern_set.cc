#include "conversation/pattern_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "conversation/text_functions.h"
#include "core/text.h"
#include "core/wildcard_match.h"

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
  if (letter >= kNotALetter) return -1;
  return static_cast<int>(std::strchr(kByFrequency, 'a' + letter) -
                          kByFrequency);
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

namespace {

// Pairs that nearly every line of chat holds, though their letters alone
// would not say so ("you" is in most lines said to the bot).
constexpr const char* kCommonPairs[] = {
    "th", "he", "in", "er", "an", "re", "on", "at", "en", "nd", "es", "or",
    "te", "is", "it", "ar", "st", "to", "ha", "ou", "yo", "me", "hi", "ea",
    "wh", "ho", "ow", "my", "ey", "we", "ll", "ve", "ne", "se", "le", "lo"};

// How much a string's presence tells: as much as its rarest pair of
// letters, the rarer the letters the more, a common pair the least.
int Rareness(const std::string& string) {
  int rareness = INT_MIN;
  for (size_t k = 0; k + 1 < string.size(); ++k) {
    const int first = kLetterIndex[static_cast<unsigned char>(string[k])];
    const int second = kLetterIndex[static_cast<unsigned char>(string[k + 1])];
    if (first == kNotALetter || second == kNotALetter) continue;
    int pair = Rarity(first) + Rarity(second);
    for (const char* common : kCommonPairs) {
      if (common[0] - 'a' == first && common[1] - 'a' == second) {
        pair -= 2 * kNotALetter;
      }
    }
    rareness = std::max(rareness, pair);
  }
  return rareness;
}

// The strings that the automaton finds, each with its id, kept within the
// bounds of ScannedText's masks and of the automaton's 16-bit rows.
class StringIndex {
 public:
  // The id of `string`, added if new and if it fits; -1 if it does not.
  int IdOf(const std::string& string) {
    const auto known = std::find(strings_.begin(), strings_.end(), string);
    if (known != strings_.end()) {
      return static_cast<int>(known - strings_.begin());
    }
    if (string.empty() || strings_.size() >= ScannedText::kMaxStrings) {
      return -1;
    }
    size_t states = prefixes_.size() + 1;
    for (size_t n = 1; n <= string.size(); ++n) {
      states += prefixes_.count(string.substr(0, n)) == 0;
    }
    auto bytes = bytes_;
    for (char c : string) bytes.insert(static_cast<unsigned char>(c));
    if (states * std::bit_ceil(bytes.size() + 1) > kMaxCells) return -1;
    for (size_t n = 1; n <= string.size(); ++n) {
      prefixes_.insert(string.substr(0, n));
    }
    bytes_ = std::move(bytes);
    strings_.push_back(string);
    return static_cast<int>(strings_.size() - 1);
  }
  const std::vector<std::string>& strings() const { return strings_; }

 private:
  static constexpr size_t kMaxCells = size_t{1} << 16;
  std::vector<std::string> strings_;
  std::set<std::string> prefixes_;
  std::set<unsigned char> bytes_;
};

void SetBit(ScannedText::Mask& mask, size_t bit) {
  mask[bit / 64] |= uint64_t{1} << (bit % 64);
}

bool HasBit(const ScannedText::Mask& mask, size_t bit) {
  return (mask[bit / 64] >> (bit % 64)) & 1;
}

}  // namespace

PatternSet::PatternSet(std::vector<const char*> patterns,
                       std::vector<const char*> needles) {
  if (patterns.size() > kMaxPatterns) std::abort();
  StringIndex strings;
  std::vector<int> keys;
  entries_.reserve(patterns.size());
  for (size_t i = 0; i < patterns.size(); ++i) {
    Entry entry{patterns[i], Stretches(patterns[i]), {}, '\0'};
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
    // The pattern is filed under its rarest stretch, the likeliest to be
    // missing, or the rarest that the automaton has room for.
    std::vector<const std::string*> byRareness;
    for (const std::string& stretch : entry.stretches) {
      byRareness.push_back(&stretch);
    }
    std::stable_sort(byRareness.begin(), byRareness.end(),
                     [](const std::string* a, const std::string* b) {
                       return Rareness(*a) > Rareness(*b);
                     });
    int key = -1;
    for (size_t k = 0; k < byRareness.size() && key < 0; ++k) {
      key = strings.IdOf(*byRareness[k]);
    }
    if (key < 0) SetBit(always_, i);
    keys.push_back(key);
    entries_.push_back(std::move(entry));
  }
  for (const char* text : needles) {
    Needle needle{text, std::strlen(text)};
    std::string folded;
    for (size_t k = 0; k < needle.size; ++k) {
      needle.hasCapitals = needle.hasCapitals || FoldAscii(text[k]) != text[k];
      folded += FoldAscii(text[k]);
    }
    needle.string = strings.IdOf(folded);
    needles_.push_back(needle);
  }
  keyed_.resize(strings.strings().size());
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] >= 0) SetBit(keyed_[static_cast<size_t>(keys[i])], i);
  }
  MakeAutomaton(strings.strings());
}

PatternSet::NeedleGroup PatternSet::Needles(size_t begin, size_t end) const {
  NeedleGroup group;
  group.begin = begin;
  group.end = std::min(end, needles_.size());
  for (size_t k = group.begin; k < group.end; ++k) {
    const Needle& needle = needles_[k];
    if (needle.string >= 0) {
      SetBit(group.strings, static_cast<size_t>(needle.string));
    } else if (needle.size > 0) {
      group.anyUnread = true;
    }
  }
  return group;
}

bool PatternSet::AnyFoundIn(const ScannedText& text, const NeedleGroup& group,
                            const char* within) const {
  if (within == nullptr || text.bytes() == nullptr) return false;
  const char* const end = text.bytes() + text.length();
  auto findAnywhere = [within, end](const Needle& needle) {
    return FindBytes(within, end, needle.text, needle.size) != nullptr;
  };
  if (text.set_ != this) {
    for (size_t k = group.begin; k < group.end; ++k) {
      if (findAnywhere(needles_[k])) return true;
    }
    return false;
  }
  if (!group.anyUnread) {
    uint64_t any = 0;
    for (size_t w = 0; w < ScannedText::kMaskWords; ++w) {
      any |= text.found_[w] & group.strings[w];
    }
    if (any == 0) return false;
  }
  const auto from = static_cast<size_t>(within - text.bytes());
  for (size_t k = group.begin; k < group.end; ++k) {
    const Needle& needle = needles_[k];
    if (needle.string < 0) {
      if (needle.size > 0 && findAnywhere(needle)) return true;
      continue;
    }
    const auto id = static_cast<size_t>(needle.string);
    if (!HasBit(text.found_, id)) continue;
    // In a text without A-Z the folded text is the text, and the last
    // place tells whether the needle stands in the part asked about.
    if (!text.hasCapitals_ && !needle.hasCapitals) {
      if (text.lastEnd_[id] + 1 >= from + needle.size) return true;
      continue;
    }
    if (findAnywhere(needle)) return true;
  }
  return false;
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
  if (text.set_ != this) {
    return FirstMatch(ScannedText(text.bytes(), *this), begin, end);
  }
  // One search to the set's end answers every later question that begins
  // no further on than the match it found.
  if (begin < text.searchedFrom_ || begin > text.firstFound_) {
    text.searchedFrom_ = begin;
    text.firstFound_ = FirstOf(text, begin);
  }
  return text.firstFound_ < end ? static_cast<int>(text.firstFound_) : -1;
}

size_t PatternSet::FirstOf(const ScannedText& text, size_t begin) const {
  // The candidates are patterns of the set: no bit stands past its end.
  uint64_t bits = text.candidates_[begin / 64] & (~uint64_t{0} << (begin % 64));
  for (size_t w = begin / 64;;) {
    for (; bits != 0; bits &= bits - 1) {
      const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(bits));
      if (Matches(entries_[i], text)) return i;
    }
    if (++w == ScannedText::kMaskWords) return entries_.size();
    bits = text.candidates_[w];
  }
}

bool PatternSet::Matches(const Entry& entry, const ScannedText& text) {
  // A text too long to fold here goes to the matcher untested.
  const char* folded = text.Folded();
  if (folded == nullptr) return WildcardMatch(entry.pattern, text.bytes()) != 0;
  const size_t length = text.length();
  if (entry.last != '\0' && (length == 0 || folded[length - 1] != entry.last)) {
    return false;
  }
  // The first byte alone turns most of them away; the text's NUL is no
  // byte of a prefix.
  const size_t prefixLength = entry.prefix.size();
  if (prefixLength > 0 &&
      (folded[0] != entry.prefix[0] || prefixLength > length ||
       std::memcmp(folded + 1, entry.prefix.data() + 1, prefixLength - 1) !=
           0)) {
    return false;
  }
  const char* const end = folded + length;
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
