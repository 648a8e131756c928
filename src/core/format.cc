#include "core/format.h"

#include <cstdio>

namespace vex {

void AppendFormatV(std::string& text, const char* format, va_list arguments) {
  // Nearly every text fits here, and then it is formatted only once.
  char buffer[512];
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
