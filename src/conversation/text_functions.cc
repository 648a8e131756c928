#include "conversation/text_functions.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "core/text.h"

// A null argument stands for "no text": it is equal only to another null, it
// begins with nothing and contains nothing, and every word taken from it is
// empty. Callers pass event texts and names that are never null, so this only
// keeps a slip from crashing the bot.

namespace vex {
namespace {

// The first word of a line opened with this marker is the marker itself.
constexpr char kQuoteMarker[] = "(>";

bool BeginsWithQuoteMarker(const char* text) {
  return text[0] == kQuoteMarker[0] && text[1] == kQuoteMarker[1];
}

const char* SkipToNameCharacter(const char* p) {
  while (*p != '\0' && !IsNameCharacter(*p)) ++p;
  return p;
}

// Whether the word that `p` is inside goes on with the character at `p`.
// Punctuation between name characters, as in "bob.smith" or "o.k", keeps the
// word together; doubled or trailing punctuation does not.
bool WordContinuesAt(const char* p) {
  if (*p == '\0' || IsWhiteSpace(*p)) return false;
  return IsNameCharacter(*p) || IsNameCharacter(p[1]);
}

}  // namespace

bool IsNameCharacter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
         (u >= '0' && u <= '9') || u == '\'' || u == '-' || u == '_';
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

std::string FirstNameWord(const char* text) {
  if (text == nullptr) return {};
  if (BeginsWithQuoteMarker(text)) return kQuoteMarker;
  const char* p = SkipToNameCharacter(text);
  std::string word;
  while (word.size() < kMaxNameLength && WordContinuesAt(p)) word += *p++;
  return word;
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

std::string LastNameWord(const char* text) {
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
  return std::string(begin, length < kMaxTextLength ? length : kMaxTextLength);
}

std::string LowerCopy(const char* text) {
  if (text == nullptr) return {};
  std::string copy;
  for (const char* p = text; *p != '\0' && copy.size() < kMaxTextLength; ++p) {
    copy += FoldAscii(*p);
  }
  return copy;
}

}  // namespace vex
