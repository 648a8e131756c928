#ifndef VEX_CORE_TEXT_H_
#define VEX_CORE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vex {

// The longest name, channel, configuration value or pattern.
inline constexpr size_t kMaxNameLength = 127;
// The longest event text and the longest outgoing line.
inline constexpr size_t kMaxTextLength = 255;

// White space is exactly space, tab, LF, VT, FF and CR; no byte of 0x80 or
// above is white space.
inline bool IsWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// 1 for a null, empty or all-white-space text, else 0.
int IsBlank(const char* text);
inline int IsBlank(std::string_view text) {
  for (char c : text) {
    if (!IsWhiteSpace(c)) return 0;
  }
  return 1;
}

// The text without the white space at its end.
inline std::string_view WithoutTrailingWhiteSpace(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Removes every CR and LF, keeping the other bytes in order.
std::string& StripLineBreaks(std::string& text);

// True for the bytes that a terminal may take for a command: below 0x20
// but tab, and 0x7F.
inline bool IsControlByte(char c) {
  return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7f';
}

// The text with every control byte written as "\xhh" (lower-case hex), cut
// to at most `limit` bytes without splitting an escape. Bytes of 0x80 and
// above stay as they are.
std::string EscapeControlBytes(std::string_view text,
                               size_t limit = std::string::npos);

// A copy cut to at most `limit` bytes.
std::string CutTo(std::string_view text, size_t limit);

// The C runtime's atoi on this platform: leading white space, an optional
// sign, decimal digits; saturates like strtol and keeps the low 32 bits.
int AtoiLike(const char* text);

// A whole number as an owner writes a level: an optional sign and decimal
// digits, nothing else, within the range of an int32_t. False otherwise.
bool ParseWholeNumber(std::string_view word, int32_t* number);

// A-Z to a-z, every other byte unchanged.
inline char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the bytes compare equal with A-Z folded to a-z and no other
// folding.
inline bool EqualFoldingAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Names are mostly compared with themselves, letter case and all.
  if (a == b) return true;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace vex

#endif  // VEX_CORE_TEXT_H_
