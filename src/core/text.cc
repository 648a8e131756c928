/*
 * Byte-level text helpers that ignore the locale. Some tidy text for output by stripping, escaping
 * or cutting it; the two number readers differ in strictness, AtoiLike taking whatever digits lead
 * and ParseWholeNumber refusing anything but a whole number in range.
 */
#include "core/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vex {

int IsBlank(const char* text) {
  // A string_view must not be built from a null pointer.
  if (text == nullptr) return 1;
  return IsBlank(std::string_view(text));
}

std::string& StripLineBreaks(std::string& text) {
  // Most texts hold none.
  if (std::memchr(text.data(), '\r', text.size()) == nullptr &&
      std::memchr(text.data(), '\n', text.size()) == nullptr) {
    return text;
  }
  size_t kept = 0;
  for (char c : text) {
    // Compacts in place: `kept` never passes the byte being read, so nothing unread is
    // overwritten.
    if (c != '\r' && c != '\n') text[kept++] = c;
  }
  text.resize(kept);
  return text;
}

std::string EscapeControlBytes(std::string_view text, size_t limit) {
  constexpr size_t kEscapeLength = 4;  // "\x1b"
  constexpr char kHexDigits[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(std::min(text.size(), limit));
  for (char c : text) {
    const size_t length = IsControlByte(c) ? kEscapeLength : 1;
    // `escaped` never outgrows `limit`, so the subtraction cannot wrap. With limit 5, "ab" and
    // then 0x1B gives "ab", as only 3 bytes remain for 4.
    if (limit - escaped.size() < length) break;
    if (length == 1) {
      escaped += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    escaped += "\\x";
    escaped += kHexDigits[byte >> 4];
    escaped += kHexDigits[byte & 0x0F];
  }
  return escaped;
}

std::string CutTo(std::string_view text, size_t limit) {
  return std::string(text.substr(0, limit));
}

int AtoiLike(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (IsWhiteSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // strtol semantics on a 64-bit long, then the conversion to int keeps the
  // low 32 bits.
  constexpr uint64_t kLongMax =
      static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    uint64_t digit = static_cast<uint64_t>(*p - '0');
    if (!overflow) {
      // Tested before multiplying, so `magnitude` stays at or below 2^63, the size of the lowest
      // int64_t.
      if (magnitude > (kLongMax + 1 - digit) / 10) {
        overflow = true;
      } else {
        magnitude = magnitude * 10 + digit;
      }
    }
  }
  int64_t value;
  if (negative) {
    if (overflow || magnitude > kLongMax + 1) {
      value = std::numeric_limits<int64_t>::min();
    } else {
      // Unsigned negation also copes with 2^63, which has no positive int64_t.
      value = static_cast<int64_t>(0 - magnitude);
    }
  } else {
    value = (overflow || magnitude > kLongMax)
                ? std::numeric_limits<int64_t>::max()
                : static_cast<int64_t>(magnitude);
  }
  // 4294967297 gives 1; a saturated maximum gives -1 and a saturated minimum 0.
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

bool ParseWholeNumber(std::string_view word, int32_t* number) {
  size_t at = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) at = 1;
  // Refuses an empty word and a lone sign.
  if (at == word.size()) return false;
  int64_t magnitude = 0;
  for (; at < word.size(); ++at) {
    if (word[at] < '0' || word[at] > '9') return false;
    magnitude = magnitude * 10 + (word[at] - '0');
    // Checked at each digit, so long input cannot overflow. 2^31 itself passes here because
    // -2147483648 is valid; without the minus it is refused below. `*number` is written only on
    // success.
    if (magnitude > int64_t{1} << 31) return false;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return false;
  *number = static_cast<int32_t>(value);
  return true;
}

}  // namespace vex
