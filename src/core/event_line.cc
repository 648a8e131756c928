#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/chat_event.h"
#include "core/text.h"

namespace vex {

namespace {

// What a byte is to the scan: white space, the end of the line, or part of
// a token (a double quote too, which the text is looked for by).
enum ByteClass : uint8_t { kWhiteSpace, kLineEnd, kTokenByte, kQuote };

constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> table{};
  for (int c = 0; c < 256; ++c) {
    // IsWhiteSpace: space, tab, LF, VT, FF and CR.
    table[c] = c == '\0'                              ? kLineEnd
               : c == ' ' || (c >= '\t' && c <= '\r') ? kWhiteSpace
               : c == '"'                             ? kQuote
                                                      : kTokenByte;
  }
  return table;
}();

ByteClass ClassOf(char c) { return kByteClass[static_cast<unsigned char>(c)]; }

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
    for (ByteClass c; (c = ClassOf(*p_)) >= kTokenByte; ++p_) {
      if (c == kQuote && firstQuote_ == nullptr) firstQuote_ = p_;
    }
    *length = static_cast<size_t>(p_ - *begin);
    return true;
  }

  // Where the first double quote of the line is, or null: before the place
  // that the scan reached only a token can hold one.
  const char* FirstQuote() const {
    return firstQuote_ != nullptr ? firstQuote_ : std::strchr(p_, '"');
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
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  const char* p_;
  const char* firstQuote_ = nullptr;
};

// The text between the first double quote, `quote` (null when there is
// none), and the last one among the 255 characters behind it.
void ReadQuotedText(const char* quote, std::string* text) {
  if (quote == nullptr) return;
  const char* start = quote + 1;
  size_t length = ::strnlen(start, kMaxTextLength);
  const void* last = ::memrchr(start, '"', length);
  if (last != nullptr)
    length = static_cast<size_t>(static_cast<const char*>(last) - start);
  text->assign(start, length);
}

// AtoiLike(line) for a code of up to eight digits at the very start of the
// line, as the server sends them; anything else takes AtoiLike's way.
int32_t ReadCode(const char* line) {
  int32_t value = 0;
  int digits = 0;
  for (; digits < 9 && line[digits] >= '0' && line[digits] <= '9'; ++digits) {
    value = value * 10 + (line[digits] - '0');
  }
  if (digits == 0 || digits == 9) return AtoiLike(line);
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
  fields->code = ReadCode(line);
  fields->name.clear();
  fields->flags = 0;
  fields->text.clear();
  fields->nameTooLong = false;
  Scanner scanner(line);
  if (!IsTextOnlyEvent(fields->code)) {
    const char* token;
    size_t length;
    if (scanner.SkipDecimal() && scanner.ReadToken(&token, &length) &&
        scanner.ReadToken(&token, &length)) {
      if (length > kMaxNameLength) {
        fields->nameTooLong = true;
      }
      fields->name.assign(token, length);
      scanner.ReadHex(&fields->flags);
    }
  }
  ReadQuotedText(scanner.FirstQuote(), &fields->text);
  return 1;
}

}  // namespace vex
