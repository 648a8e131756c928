#include "core/format.h"

#include <cstdio>

namespace vex {

std::string FormatV(const char* format, va_list arguments) {
  // Nearly every text fits here, and then it is formatted only once.
  char buffer[512];
  va_list sizing;
  va_copy(sizing, arguments);
  int length = std::vsnprintf(buffer, sizeof buffer, format, sizing);
  va_end(sizing);
  if (length <= 0) return std::string();
  if (static_cast<size_t>(length) < sizeof buffer) {
    return std::string(buffer, static_cast<size_t>(length));
  }
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<size_t>(length));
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
