#include "conversation/text_functions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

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

FoldedNeedle::FoldedNeedle(std::string folded) : folded_(std::move(folded)) {
  if (folded_.empty()) return;
  starts_.push_back(folded_[0]);
  if (folded_[0] >= 'a' && folded_[0] <= 'z') {
    starts_.push_back(static_cast<char>(folded_[0] - 'a' + 'A'));
  }
}

bool FoldedNeedle::FoundIn(const char* text) const {
  if (folded_.empty()) return true;
  // The places where the first character stands, in either case, are found
  // by strpbrk, many bytes a step; each is checked whole.
  for (const char* p = std::strpbrk(text, starts_.c_str()); p != nullptr;
       p = std::strpbrk(p + 1, starts_.c_str())) {
    size_t i = 1;
    while (i < folded_.size() && FoldAscii(p[i]) == folded_[i]) ++i;
    if (i == folded_.size()) return true;
  }
  return false;
}

bool ContainsFolded(const char* text, std::string_view folded) {
  return FoldedNeedle(std::string(folded)).FoundIn(text);
}

}  // namespace vex
