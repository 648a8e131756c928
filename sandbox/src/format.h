#ifndef VEX_SANDBOX_FORMAT_H_
#define VEX_SANDBOX_FORMAT_H_

#include <string>

namespace sandbox {

// printf-style formatting into a std::string. Every wire line, transcript
// line and message of the sandbox is made here, so the compiler checks each
// format against its arguments.
std::string Format(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

}  // namespace sandbox

#endif  // VEX_SANDBOX_FORMAT_H_
