#ifndef VEX_CORE_FORMAT_H_
#define VEX_CORE_FORMAT_H_

#include <cstdarg>
#include <cstddef>
#include <string>

namespace vex {

// printf-style formatting into a std::string; the formats of this program
// are its wire and log texts, so every caller gets them checked.
std::string Format(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list arguments)
    __attribute__((format(printf, 1, 0)));
// FormatV's text added to the end of `text`.
void AppendFormatV(std::string& text, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));
// What vsnprintf makes of `format`, put into `buffer` after its first
// `*used` bytes (no NUL added) without vsnprintf, when the format's only
// conversions are plain %s and none of their strings is null, as in most
// lines the bot sends. False, with `*used` unchanged, for any other format
// and when the text would pass `capacity` bytes.
bool AppendPlainStrings(char* buffer, size_t capacity, size_t* used,
                        const char* format, va_list arguments)
    __attribute__((format(printf, 4, 0)));

}  // namespace vex

#endif  // VEX_CORE_FORMAT_H_
