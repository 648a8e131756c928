#include "core/format.h"

#include <cstdio>
#include <cstring>

namespace vex {

namespace {

// Appends what vsnprintf would make of `format` and returns true when the
// format's only conversions are plain %s and none of their strings is
// null, as in most lines the bot sends; otherwise appends nothing and
// returns false.
bool AppendPlainStrings(std::string& text, const char* format,
                        va_list arguments) {
  // The format first, so that a format for vsnprintf takes no argument.
  for (const char* p = std::strchr(format, '%'); p != nullptr;
       p = std::strchr(p + 2, '%')) {
    if (p[1] != 's') return false;
  }
  va_list strings;
  va_copy(strings, arguments);
  const size_t start = text.size();
  bool done = true;
  for (const char* p = format;;) {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      text.append(p);
      break;
    }
    text.append(p, static_cast<size_t>(percent - p));
    const char* string = va_arg(strings, const char*);
    if (string == nullptr) {
      text.resize(start);
      done = false;
      break;
    }
    text.append(string);
    p = percent + 2;
  }
  va_end(strings);
  return done;
}

}  // namespace

void AppendFormatV(std::string& text, const char* format, va_list arguments) {
  if (AppendPlainStrings(text, format, arguments)) return;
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
