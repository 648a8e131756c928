#ifndef VEX_CORE_CONFIG_READER_H_
#define VEX_CORE_CONFIG_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "core/input_file.h"
#include "core/settings.h"

namespace vex {

// Vex.cfg is a dozen lines: a file larger than this is the wrong file.
inline constexpr size_t kConfigFileLimit = size_t{1} << 20;

// Reads the configuration file `path` ("key = value" lines; ';' and '/'
// begin comments) into `*settings`, which starts from the defaults. Every
// line it skips or changes is told to `note` as it is read, in the log's
// words, so that a file full of mistakes is never held in memory. Returns
// 1 when the file was read; 0, with "<path>: <why>" in `*failure`, when it
// cannot be opened or read, is no regular file or is larger than
// kConfigFileLimit (then `*settings` holds what was read before).
int ReadSettings(const char* path, Settings* settings, const NoteSink& note,
                 std::string* failure);

// The first word of a configuration value, at most 127 characters.
std::string ConfigWord(std::string_view value);

}  // namespace vex

#endif  // VEX_CORE_CONFIG_READER_H_
