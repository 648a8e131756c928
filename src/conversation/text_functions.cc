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
    auto repeated = [](const std::array<uint8_t, 16>& bytes) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data()));
    };
    const __m128i firstCases = repeated(pair.firstCases);
    const __m128i firstChars = repeated(pair.firsts);
    const __m128i secondCases = repeated(pair.secondCases);
    const __m128i secondChars = repeated(pair.seconds);
    auto hits16 = [&](size_t at) {
      auto load = [text](size_t from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
      };
      __m128i hits =
          _mm_cmpeq_epi8(_mm_or_si128(load(at), firstCases), firstChars);
      if (two) {
        hits = _mm_and_si128(
            hits, _mm_cmpeq_epi8(_mm_or_si128(load(at + 1), secondCases),
                                 secondChars));
      }
      return static_cast<uint32_t>(_mm_movemask_epi8(hits));
    };
    size_t at = 0;
    for (; at + wide <= length && at <= lastStart; at += 16) {
      const uint32_t hits = hits16(at);
      if (hits != 0 && FoundAtAny(text, folded, lastStart, at, hits, 0)) {
        return true;
      }
    }
    if (at > lastStart) return false;
    // The last places, in the bytes that end the text, past those seen.
    const size_t base = length - wide;
    const uint32_t hits = hits16(base) & (~uint32_t{0} << (at - base));
    return hits != 0 && FoundAtAny(text, folded, lastStart, base, hits, 0);
  }
#endif
  // Eight places at a time.
  constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Fu;
  const uint64_t firstCases =
      LoadBytes(reinterpret_cast<const char*>(pair.firstCases.data()), 8);
  const uint64_t firsts =
      LoadBytes(reinterpret_cast<const char*>(pair.firsts.data()), 8);
  const uint64_t secondCases =
      LoadBytes(reinterpret_cast<const char*>(pair.secondCases.data()), 8);
  const uint64_t seconds =
      LoadBytes(reinterpret_cast<const char*>(pair.seconds.data()), 8);
  // The high bit of each byte of `bytes` that is `chars` once folded.
  auto equal = [](uint64_t bytes, uint64_t caseBits, uint64_t chars) {
    const uint64_t differ = (bytes | caseBits) ^ chars;
    return ~(((differ & kLowBits) + kLowBits) | differ | kLowBits);
  };
  auto hitsAt = [&](size_t at) {
    uint64_t hits = equal(LoadBytes(text + at, 8), firstCases, firsts);
    if (two && hits != 0) {
      hits &= equal(LoadBytes(text + at + 1, 8), secondCases, seconds);
    }
    return hits;
  };
  // Bytes read for one step of eight places.
  const size_t step = two ? 9 : 8;
  if (length < step) {
    // Every place, as if the first two characters stood at each.
    const uint64_t every = (uint64_t{1} << (lastStart + 1)) - 1;
    return FoundAtAny(text, folded, lastStart, 0, every, 0);
  }
  size_t at = 0;
  for (; at + step <= length && at <= lastStart; at += 8) {
    const uint64_t hits = hitsAt(at);
    if (hits != 0 && FoundAtAny(text, folded, lastStart, at, hits, 3)) {
      return true;
    }
  }
  if (at > lastStart) return false;
  // The last places, in the bytes that end the text, past those seen.
  const size_t base = length - step;
  const uint64_t hits = hitsAt(base) & (~uint64_t{0} << (8 * (at - base)));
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
    // The places of the pair: up to length - 2, the last place a pair can
    // begin; every step reads a byte more than its places.
#if defined(__SSE2__)
  if (length >= 17) {
    auto repeated = [](const std::array<uint8_t, 16>& bytes) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data()));
    };
    const __m128i firstCases = repeated(pair.firstCases);
    const __m128i firstChars = repeated(pair.firsts);
    const __m128i secondCases = repeated(pair.secondCases);
    const __m128i secondChars = repeated(pair.seconds);
    auto any16 = [&](size_t at) {
      auto load = [text](size_t from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
      };
      const __m128i hits = _mm_and_si128(
          _mm_cmpeq_epi8(_mm_or_si128(load(at), firstCases), firstChars),
          _mm_cmpeq_epi8(_mm_or_si128(load(at + 1), secondCases), secondChars));
      return _mm_movemask_epi8(hits) != 0;
    };
    for (size_t at = 0; at + 17 <= length; at += 16) {
      if (any16(at)) return FindFoldedWhole(whole, folded, pair);
    }
    return any16(length - 17) && FindFoldedWhole(whole, folded, pair);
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
  constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Fu;
  auto repeated = [](const std::array<uint8_t, 16>& bytes) {
    return LoadBytes(reinterpret_cast<const char*>(bytes.data()), 8);
  };
  const uint64_t firstCases = repeated(pair.firstCases);
  const uint64_t firsts = repeated(pair.firsts);
  const uint64_t secondCases = repeated(pair.secondCases);
  const uint64_t seconds = repeated(pair.seconds);
  auto equal = [](uint64_t bytes, uint64_t caseBits, uint64_t chars) {
    const uint64_t differ = (bytes | caseBits) ^ chars;
    return ~(((differ & kLowBits) + kLowBits) | differ | kLowBits);
  };
  auto any8 = [&](size_t at) {
    return (equal(LoadBytes(text + at, 8), firstCases, firsts) &
            equal(LoadBytes(text + at + 1, 8), secondCases, seconds)) != 0;
  };
  for (size_t at = 0; at + 9 <= length; at += 8) {
    if (any8(at)) return FindFoldedWhole(whole, folded, pair);
  }
  return any8(length - 9) && FindFoldedWhole(whole, folded, pair);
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
