#include "core/format.h"

#include <cstdio>
#include <cstring>

namespace vex {

bool AppendPlainStrings(char* buffer, size_t capacity, size_t* used,
                        const char* format, va_list arguments) {
  // The format first, so that a format for vsnprintf takes no argument.
  for (const char* p = std::strchr(format, '%'); p != nullptr;
       p = std::strchr(p + 2, '%')) {
    if (p[1] != 's') return false;
  }
  va_list strings;
  va_copy(strings, arguments);
  size_t at = *used;
  bool done = true;
  auto put = [&](const char* bytes, size_t length) {
    if (length > capacity - at) return false;
    std::memcpy(buffer + at, bytes, length);
    at += length;
    return true;
  };
  for (const char* p = format; done;) {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      done = put(p, std::strlen(p));
      break;
    }
    const char* string = nullptr;
    done = put(p, static_cast<size_t>(percent - p)) &&
           (string = va_arg(strings, const char*)) != nullptr &&
           put(string, std::strlen(string));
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
