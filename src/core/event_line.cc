#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/chat_event.h"
#include "core/text.h"

namespace vex {

namespace {

// What a byte is to the scan: white space, the end of the line, or part of
// a token.
enum ByteClass : uint8_t { kWhiteSpace, kLineEnd, kTokenByte };

constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> table{};
  for (int c = 0; c < 256; ++c) {
    // IsWhiteSpace: space, tab, LF, VT, FF and CR.
    table[c] = c == '\0'                              ? kLineEnd
               : c == ' ' || (c >= '\t' && c <= '\r') ? kWhiteSpace
                                                      : kTokenByte;
  }
  return table;
}();

ByteClass ClassOf(char c) { return kByteClass[static_cast<unsigned char>(c)]; }

// The value of a hexadecimal digit, or kNotHex.
constexpr uint8_t kNotHex = 16;
constexpr std::array<uint8_t, 256> kHexValue = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : kNotHex;
  }
  return table;
}();

int HexDigit(char c) {
  const uint8_t value = kHexValue[static_cast<unsigned char>(c)];
  return value == kNotHex ? -1 : value;
}

// A cursor over a NUL-terminated line that reads fields the way the C
// runtime's scanf conversions %d, %s and %x read them.
class Scanner {
 public:
  explicit Scanner(const char* line) : p_(line) {}

  void SkipWhiteSpace() {
    while (ClassOf(*p_) == kWhiteSpace) ++p_;
  }

  // %d without its value: false on a matching failure (no digits). The
  // value is what AtoiLike reads from the same place: both skip the same
  // white space, saturate like strtol and keep the low 32 bits.
  bool SkipDecimal() {
    SkipWhiteSpace();
    const char* q = p_;
    if (*q == '+' || *q == '-') ++q;
    if (!(*q >= '0' && *q <= '9')) return false;
    while (*q >= '0' && *q <= '9') ++q;
    p_ = q;
    return true;
  }

  // %s: false at the end of the line.
  bool ReadToken(const char** begin, size_t* length) {
    SkipWhiteSpace();
    if (*p_ == '\0') return false;
    *begin = p_;
    while (ClassOf(*p_) == kTokenByte) ++p_;
    *length = static_cast<size_t>(p_ - *begin);
    return true;
  }

  // %x: false on a matching failure.
  bool ReadHex(int32_t* value) {
    SkipWhiteSpace();
    const char* q = p_;
    bool negative = false;
    if (*q == '+' || *q == '-') {
      negative = *q == '-';
      ++q;
    }
    bool sawDigit = false;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
      // "0x" with no hex digit behind it still reads as the number 0.
      sawDigit = true;
      q += 2;
    }
    uint64_t magnitude = 0;
    bool overflow = false;
    for (int digit; (digit = HexDigit(*q)) >= 0; ++q) {
      sawDigit = true;
      if (magnitude > (std::numeric_limits<uint64_t>::max() >> 4)) {
        overflow = true;
      } else {
        magnitude = (magnitude << 4) | static_cast<uint64_t>(digit);
      }
    }
    if (!sawDigit) return false;
    // strtoul on a 64-bit long, then stored into 32 bits.
    uint64_t result = overflow   ? std::numeric_limits<uint64_t>::max()
                      : negative ? 0 - magnitude
                                 : magnitude;
    *value = static_cast<int32_t>(static_cast<uint32_t>(result));
    p_ = q;
    return true;
  }

 private:
  const char* p_;
};

// The text between the first double quote, `quote` (null when there is
// none), and the last one among the 255 characters behind it.
void ReadQuotedText(const char* quote, std::string* text) {
  if (quote == nullptr) return;
  const char* start = quote + 1;
  size_t length = ::strnlen(start, kMaxTextLength);
  const char* last = static_cast<const char*>(::memrchr(start, '"', length));
  if (last != nullptr) length = static_cast<size_t>(last - start);
  text->assign(start, length);
}

// AtoiLike(line) for a code of up to eight digits at the very start of the
// line, as the server sends them; anything else takes AtoiLike's way.
// `digits` is the number of digits read, 0 when AtoiLike was asked.
int32_t ReadCode(const char* line, int* digits) {
  int32_t value = 0;
  int n = 0;
  for (; n < 9 && line[n] >= '0' && line[n] <= '9'; ++n) {
    value = value * 10 + (line[n] - '0');
  }
  if (n == 0 || n == 9) {
    *digits = 0;
    return AtoiLike(line);
  }
  *digits = n;
  return value;
}

}  // namespace

bool IsTextOnlyEvent(int32_t code) {
  switch (code) {
    case EventChannel:
    case EventChannelFull:
    case EventChannelMissing:
    case EventChannelRestricted:
    case EventInfo:
    case EventError:
      return true;
    default:
      return false;
  }
}

int ParseEventLine(const char* line, EventFields* fields) {
  // Reset field by field: the strings keep their room for the next line.
  int codeDigits;
  fields->code = ReadCode(line, &codeDigits);
  fields->name.clear();
  fields->flags = 0;
  fields->text.clear();
  fields->nameTooLong = false;
  if (!IsTextOnlyEvent(fields->code)) {
    // What %d %s %s %x read: the code's digits, where ReadCode read them,
    // are what %d takes.
    Scanner scanner(line + codeDigits);
    const char* token;
    size_t length;
    if ((codeDigits > 0 || scanner.SkipDecimal()) &&
        scanner.ReadToken(&token, &length) &&
        scanner.ReadToken(&token, &length)) {
      fields->nameTooLong = length > kMaxNameLength;
      fields->name.assign(token, length);
      scanner.ReadHex(&fields->flags);
    }
  }
  ReadQuotedText(std::strchr(line, '"'), &fields->text);
  return 1;
}

}  // namespace vex
