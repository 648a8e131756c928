#include <cstdint>
#include <cstring>
#include <limits>

#include "core/chat_event.h"
#include "core/text.h"

namespace vex {

namespace {

// A cursor over a NUL-terminated line that reads fields the way the C
// runtime's scanf conversions %d, %s and %x read them.
class Scanner {
 public:
  explicit Scanner(const char* line) : p_(line) {}

  void SkipWhiteSpace() {
    while (IsWhiteSpace(*p_)) ++p_;
  }

  // %d: false on a matching failure (no digits).
  bool ReadDecimal(int32_t* value) {
    SkipWhiteSpace();
    const char* start = p_;
    const char* q = p_;
    if (*q == '+' || *q == '-') ++q;
    if (!(*q >= '0' && *q <= '9')) return false;
    while (*q >= '0' && *q <= '9') ++q;
    // The conversion saturates like strtol and keeps the low 32 bits, which
    // is what AtoiLike does with the same characters.
    *value = AtoiLike(start);
    p_ = q;
    return true;
  }

  // %s: false at the end of the line.
  bool ReadToken(const char** begin, size_t* length) {
    SkipWhiteSpace();
    if (*p_ == '\0') return false;
    *begin = p_;
    while (*p_ != '\0' && !IsWhiteSpace(*p_)) ++p_;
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
    uint64_t result = overflow ? std::numeric_limits<uint64_t>::max()
                      : negative ? 0 - magnitude
                                 : magnitude;
    *value = static_cast<int32_t>(static_cast<uint32_t>(result));
    p_ = q;
    return true;
  }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  const char* p_;
};

void ReadQuotedText(const char* line, std::string* text) {
  const char* quote = std::strchr(line, '"');
  if (quote == nullptr) return;
  const char* start = quote + 1;
  size_t length = ::strnlen(start, kMaxTextLength);
  std::string_view inside(start, length);
  const size_t last = inside.rfind('"');
  if (last != std::string_view::npos) inside = inside.substr(0, last);
  text->assign(inside);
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
  *fields = EventFields();
  fields->code = AtoiLike(line);
  if (!IsTextOnlyEvent(fields->code)) {
    Scanner scanner(line);
    const char* token;
    size_t length;
    if (scanner.ReadDecimal(&fields->code) &&
        scanner.ReadToken(&token, &length) &&
        scanner.ReadToken(&token, &length)) {
      if (length > kMaxNameLength) {
        fields->nameTooLong = true;
      }
      fields->name.assign(token, length);
      scanner.ReadHex(&fields->flags);
    }
  }
  ReadQuotedText(line, &fields->text);
  return 1;
}

}  // namespace vex
