/*
 * Measures the text with one vsnprintf pass, then writes it into a string of that size.
 */
#include "format.h"

#include <cstdarg>
#include <cstdio>

namespace sandbox {

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy.
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result;
  if (length > 0) {
    // One more for the terminating NUL, which is cut off again below.
    result.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(result.data(), result.size(), format, arguments);
    result.resize(static_cast<size_t>(length));
  }
  va_end(arguments);
  return result;
}

}  // namespace sandbox
