#include "conversation/text_functions.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text.h"

// A null argument stands for "no text": it is equal only to another null, it
// begins with nothing and contains nothing, and every word taken from it is
// empty. Callers pass event texts and names that are never null, so this only
// keeps a slip from crashing the bot.

namespace vex {
namespace {

// Name characters by byte value: ASCII letters and digits, ' - _.
constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9') || c == '\'' || c == '-' || c == '_';
  }
  return table;
}();

// The first word of a line opened with this marker is the marker itself.
constexpr char kQuoteMarker[] = "(>";

bool BeginsWithQuoteMarker(const char* text) {
  return text[0] == kQuoteMarker[0] && text[1] == kQuoteMarker[1];
}

const char* SkipToNameCharacter(const char* p) {
  while (*p != '\0' && !IsNameCharacter(*p)) ++p;
  return p;
}

// What a byte is to a word: the end of the text, white space, a name
// character, or any other byte.
enum WordClass : uint8_t { kTextEnd, kBlank, kNameByte, kOtherByte };
constexpr std::array<uint8_t, 256> kWordClass = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c == 0                                 ? kTextEnd
               : c == ' ' || (c >= '\t' && c <= '\r') ? kBlank
               : kNameCharacters[c]                   ? kNameByte
                                                      : kOtherByte;
  }
  return table;
}();

// Whether the word that `p` is inside goes on with the character at `p`.
// Punctuation between name characters, as in "bob.smith" or "o.k", keeps the
// word together; doubled or trailing punctuation does not.
bool WordContinuesAt(const char* p) {
  const uint8_t at = kWordClass[static_cast<unsigned char>(*p)];
  return at == kNameByte || (at == kOtherByte &&
                             kNameCharacters[static_cast<unsigned char>(p[1])]);
}

// The case bit that folds `c`, if a letter, into the other case: a letter
// differs from its capital only in the bit 0x20, which no other byte turns
// into it.
uint8_t CaseBit(char c) { return c >= 'a' && c <= 'z' ? 0x20 : 0; }

// Whether `folded` stands at one of the places that `hits` marks, counted
// from `at` (a place for every `1 << shift` bits), at or before lastStart.
// Out of line: places where the first two characters stand are few, and
// the search that finds them then needs fewer registers.
[[gnu::noinline]] bool FoundAtAny(const char* text, std::string_view folded,
                                  size_t lastStart, size_t at, uint64_t hits,
                                  int shift) {
  for (; hits != 0; hits &= hits - 1) {
    const size_t place =
        at + (static_cast<size_t>(std::countr_zero(hits)) >> shift);
    if (place > lastStart) continue;
    size_t i = 0;
    while (i < folded.size() && FoldAscii(text[place + i]) == folded[i]) ++i;
    if (i == folded.size()) return true;
  }
  return false;
}

#if defined(__SSE2__)
// The places among sixteen where the first character of a folded text
// stands, and the second behind it where `two`: a bit for each place.
class PairHits16 {
 public:
  explicit PairHits16(const FoldedPair& pair)
      : firstCases_(Repeated(pair.firstCases)),
        firsts_(Repeated(pair.firsts)),
        secondCases_(Repeated(pair.secondCases)),
        seconds_(Repeated(pair.seconds)) {}

  // Reads the sixteen bytes from `at` on, and one more where `two`.
  uint32_t At(const char* text, size_t at, bool two) const {
    __m128i hits =
        _mm_cmpeq_epi8(_mm_or_si128(Load(text + at), firstCases_), firsts_);
    if (two) {
      hits = _mm_and_si128(
          hits, _mm_cmpeq_epi8(_mm_or_si128(Load(text + at + 1), secondCases_),
                               seconds_));
    }
    return static_cast<uint32_t>(_mm_movemask_epi8(hits));
  }

 private:
  static __m128i Repeated(const std::array<uint8_t, 16>& bytes) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data()));
  }
  static __m128i Load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }

  __m128i firstCases_;
  __m128i firsts_;
  __m128i secondCases_;
  __m128i seconds_;
};
#endif

// PairHits16 for eight places in a word: the high bit of each byte.
class PairHits8 {
 public:
  explicit PairHits8(const FoldedPair& pair)
      : firstCases_(Repeated(pair.firstCases)),
        firsts_(Repeated(pair.firsts)),
        secondCases_(Repeated(pair.secondCases)),
        seconds_(Repeated(pair.seconds)) {}

  // Reads the eight bytes from `at` on, and one more where `two`.
  uint64_t At(const char* text, size_t at, bool two) const {
    uint64_t hits = Equal(LoadBytes(text + at, 8), firstCases_, firsts_);
    if (two && hits != 0) {
      hits &= Equal(LoadBytes(text + at + 1, 8), secondCases_, seconds_);
    }
    return hits;
  }

 private:
  static uint64_t Repeated(const std::array<uint8_t, 16>& bytes) {
    return LoadBytes(reinterpret_cast<const char*>(bytes.data()), 8);
  }
  // The high bit of each byte of `bytes` that is `chars` once folded.
  static uint64_t Equal(uint64_t bytes, uint64_t caseBits, uint64_t chars) {
    constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t differ = (bytes | caseBits) ^ chars;
    return ~(((differ & kLowBits) + kLowBits) | differ | kLowBits);
  }

  uint64_t firstCases_;
  uint64_t firsts_;
  uint64_t secondCases_;
  uint64_t seconds_;
};

// ContainsFolded, told the first two characters of `folded` (NUL where it
// is shorter) and their case bits, each repeated over sixteen bytes.
[[gnu::noinline]] bool FindFoldedWhole(std::string_view whole,
                                       std::string_view folded,
                                       const FoldedPair& pair) {
  if (folded.empty()) return true;
  const char* const text = whole.data();
  const size_t length = whole.size();
  if (folded.size() > length) return false;
  const size_t lastStart = length - folded.size();
  // The places where the first two characters stand are looked for many
  // at a time, and every place found is checked whole.
  const bool two = folded.size() >= 2;
#if defined(__SSE2__)
  // Sixteen places at a time where the texts are long enough; one step
  // reads a byte more where the second character is looked at too.
  const size_t wide = two ? 17 : 16;
  if (length >= wide) {
    const PairHits16 pairAt(pair);
    size_t at = 0;
    for (; at + wide <= length && at <= lastStart; at += 16) {
      const uint32_t hits = pairAt.At(text, at, two);
      if (hits != 0 && FoundAtAny(text, folded, lastStart, at, hits, 0)) {
        return true;
      }
    }
    if (at > lastStart) return false;
    // The last places, in the bytes that end the text, past those seen.
    const size_t base = length - wide;
    const uint32_t hits =
        pairAt.At(text, base, two) & (~uint32_t{0} << (at - base));
    return hits != 0 && FoundAtAny(text, folded, lastStart, base, hits, 0);
  }
#endif
  // Eight places at a time; bytes read for one step of them.
  const size_t step = two ? 9 : 8;
  if (length < step) {
    // Every place, as if the first two characters stood at each.
    const uint64_t every = (uint64_t{1} << (lastStart + 1)) - 1;
    return FoundAtAny(text, folded, lastStart, 0, every, 0);
  }
  const PairHits8 pairAt(pair);
  size_t at = 0;
  for (; at + step <= length && at <= lastStart; at += 8) {
    const uint64_t hits = pairAt.At(text, at, two);
    if (hits != 0 && FoundAtAny(text, folded, lastStart, at, hits, 3)) {
      return true;
    }
  }
  if (at > lastStart) return false;
  // The last places, in the bytes that end the text, past those seen.
  const size_t base = length - step;
  const uint64_t hits =
      pairAt.At(text, base, two) & (~uint64_t{0} << (8 * (at - base)));
  return hits != 0 && FoundAtAny(text, folded, lastStart, base, hits, 3);
}

// FindFoldedWhole, which most texts need not reach: they do not hold the
// first two characters of `folded` side by side anywhere, and that is
// looked for here without a call. Inline: every line of channel talk is
// searched for the own name.
[[gnu::always_inline]] inline bool FindFolded(std::string_view whole,
                                              std::string_view folded,
                                              const FoldedPair& pair) {
  const char* const text = whole.data();
  const size_t length = whole.size();
  if (folded.size() > length) return false;
  if (folded.size() < 2) return FindFoldedWhole(whole, folded, pair);
    // Every step reads a byte more than its places, the last overlapping the
    // one before.
#if defined(__SSE2__)
  if (length >= 17) {
    const PairHits16 pairAt(pair);
    for (size_t at = 0; at + 17 <= length; at += 16) {
      if (pairAt.At(text, at, true) != 0) {
        return FindFoldedWhole(whole, folded, pair);
      }
    }
    return pairAt.At(text, length - 17, true) != 0 &&
           FindFoldedWhole(whole, folded, pair);
  }
#endif
  if (length < 9) {
    for (size_t at = 0; at + folded.size() <= length; ++at) {
      if (static_cast<uint8_t>(text[at] | pair.firstCases[0]) ==
              pair.firsts[0] &&
          static_cast<uint8_t>(text[at + 1] | pair.secondCases[0]) ==
              pair.seconds[0]) {
        return FindFoldedWhole(whole, folded, pair);
      }
    }
    return false;
  }
  const PairHits8 pairAt(pair);
  for (size_t at = 0; at + 9 <= length; at += 8) {
    if (pairAt.At(text, at, true) != 0) {
      return FindFoldedWhole(whole, folded, pair);
    }
  }
  return pairAt.At(text, length - 9, true) != 0 &&
         FindFoldedWhole(whole, folded, pair);
}

}  // namespace

bool IsNameCharacter(char c) {
  return kNameCharacters[static_cast<unsigned char>(c)];
}

int NamesEqual(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (FoldAscii(*a) != FoldAscii(*b)) return 0;
  }
  return *a == *b ? 1 : 0;
}

int HasPrefix(const char* text, const char* prefix) {
  if (text == nullptr || prefix == nullptr) return 0;
  const size_t length = std::strlen(prefix);
  return std::strncmp(text, prefix, length) == 0 ? 1 : 0;
}

const char* FindText(const char* text, const char* needle) {
  if (text == nullptr || needle == nullptr || *needle == '\0') return nullptr;
  return std::strstr(text, needle);
}

std::string_view FirstNameWordView(const char* text) {
  if (text == nullptr) return {};
  if (BeginsWithQuoteMarker(text)) return kQuoteMarker;
  const char* const begin = SkipToNameCharacter(text);
  const char* end = begin;
  while (static_cast<size_t>(end - begin) < kMaxNameLength &&
         WordContinuesAt(end)) {
    ++end;
  }
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

std::string FirstNameWord(const char* text) {
  return std::string(FirstNameWordView(text));
}

const char* TextAfterFirstWord(const char* text) {
  if (text == nullptr) return nullptr;
  const char* p = text;
  if (BeginsWithQuoteMarker(text)) {
    p += 2;
  } else {
    p = SkipToNameCharacter(p);
    if (*p == '\0') return nullptr;
    // The whole first word is passed over, even past the length at which
    // FirstNameWord cuts it.
    while (WordContinuesAt(p)) ++p;
  }
  p = SkipToNameCharacter(p);
  return *p == '\0' ? nullptr : p;
}

std::string_view LastNameWordView(const char* text) {
  if (text == nullptr || *text == '\0') return {};
  const char* p = text + std::strlen(text) - 1;
  while (p > text && !IsNameCharacter(*p)) --p;
  if (p == text) return {};
  const char* const end = p + 1;
  // Unlike FirstNameWord, punctuation always ends the word here, so
  // "bob.smith" ends in "smith".
  while (p > text && IsNameCharacter(*p)) --p;
  // A word that reaches back to the start of the line is its only word, and
  // so not a word that addresses someone at the end of the line.
  if (p == text) return {};
  const char* const begin = p + 1;
  const size_t length = static_cast<size_t>(end - begin);
  return std::string_view(begin,
                          length < kMaxTextLength ? length : kMaxTextLength);
}

std::string LastNameWord(const char* text) {
  return std::string(LastNameWordView(text));
}

std::string LowerCopy(const char* text) {
  if (text == nullptr) return {};
  std::string copy(text, ::strnlen(text, kMaxTextLength));
  for (char& c : copy) c = FoldAscii(c);
  return copy;
}

FoldedPair::FoldedPair(std::string_view folded) {
  const char first = folded.empty() ? '\0' : folded[0];
  const char second = folded.size() < 2 ? '\0' : folded[1];
  firstCases.fill(CaseBit(first));
  firsts.fill(static_cast<uint8_t>(first));
  secondCases.fill(CaseBit(second));
  seconds.fill(static_cast<uint8_t>(second));
}

FoldedNeedle::FoldedNeedle(std::string folded)
    : folded_(std::move(folded)), pair_(folded_) {}

bool FoldedNeedle::FoundIn(std::string_view text) const {
  return FindFolded(text, folded_, pair_);
}

bool ContainsFolded(std::string_view text, std::string_view folded) {
  return FindFolded(text, folded, FoldedPair(folded));
}

}  // namespace vex
