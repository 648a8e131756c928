/*
 * Builds printf-style text in stages. AppendFormatV first lets AppendPlainStrings copy literal
 * text and %s strings into a stack buffer; when that refuses, vsnprintf formats into the same
 * buffer, and only a result too long for it is formatted again, straight into the string.
 */
#include "core/format.h"

#include <cstdio>
#include <cstring>

namespace vex {

bool AppendPlainStrings(char* buffer, size_t capacity, size_t* used,
                        const char* format, va_list arguments) {
  // The arguments from a copy: a format that vsnprintf must do, found
  // part of the way, leaves the caller's list as it was.
  va_list strings;
  va_copy(strings, arguments);
  size_t at = *used;
  bool done = true;
  // The subtraction cannot wrap as long as the caller passes a `*used` no larger than `capacity`.
  auto put = [&](const char* bytes, size_t length) {
    if (length > capacity - at) return false;
    std::memcpy(buffer + at, bytes, length);
    at += length;
    return true;
  };
  for (const char* p = format;;) {
    const char* percent = ::strchrnul(p, '%');
    if (!put(p, static_cast<size_t>(percent - p))) {
      done = false;
      break;
    }
    if (*percent == '\0') break;
    // Any other conversion, "%%" or a lone "%" at the end gives null here and so leads to false.
    const char* string =
        percent[1] == 's' ? va_arg(strings, const char*) : nullptr;
    if (string == nullptr || !put(string, std::strlen(string))) {
      done = false;
      break;
    }
    p = percent + 2;
  }
  va_end(strings);
  if (done) *used = at;
  return done;
}

void AppendFormatV(std::string& text, const char* format, va_list arguments) {
  // Nearly every text fits here, and then it is formatted only once.
  char buffer[512];
  size_t used = 0;
  if (AppendPlainStrings(buffer, sizeof buffer, &used, format, arguments)) {
    text.append(buffer, used);
    return;
  }
  // vsnprintf uses up the list it is given, so the first pass takes a copy and leaves the original
  // for the second.
  va_list sizing;
  va_copy(sizing, arguments);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, sizing);
  va_end(sizing);
  if (length <= 0) return;
  if (static_cast<size_t>(length) < sizeof buffer) {
    text.append(buffer, static_cast<size_t>(length));
    return;
  }
  const size_t start = text.size();
  // For 600 characters the string grows by 601, since vsnprintf also writes a NUL, which the last
  // resize cuts off.
  text.resize(start + static_cast<size_t>(length) + 1);
  std::vsnprintf(text.data() + start, static_cast<size_t>(length) + 1, format,
                 arguments);
  text.resize(start + static_cast<size_t>(length));
}

std::string FormatV(const char* format, va_list arguments) {
  std::string text;
  AppendFormatV(text, format, arguments);
  return text;
}

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatV(format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace vex
