#ifndef VEX_SANDBOX_TEXT_H_
#define VEX_SANDBOX_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace sandbox {

// Longest user name the sandbox accepts, and longest channel name.
inline constexpr size_t kMaxNameLength = 32;
inline constexpr size_t kMaxChannelNameLength = 64;

// Whole names, byte by byte, with A to Z equal to a to z.
bool NamesEqual(std::string_view a, std::string_view b);
// The key under which names and channel names are filed: ASCII lower case.
std::string Lower(std::string_view text);

// The text without blanks and tabs at either end.
std::string_view Trim(std::string_view text);

// The next line of a text file that holds something: takes lines off the
// front of `text` (LF or CR LF ended), counting them in `line_number`, and
// passes over empty ones and '#' comments. The line comes trimmed; false
// when the text is used up.
bool NextContentLine(std::string_view* text, int* line_number,
                     std::string_view* line);

// The first blank-separated word of `text`; `rest` (which may be null) gets
// what follows the word, without its leading blanks.
std::string_view SplitWord(std::string_view text, std::string_view* rest);

// A user name: 1 to kMaxNameLength printable ASCII characters, no blank, no
// double quote and no '#' (which marks the second login of a name).
bool IsValidName(std::string_view name);

// A channel name: 1 to kMaxChannelNameLength printable characters, no double
// quote; blanks inside are allowed.
bool IsValidChannelName(std::string_view name);

// The line with every control byte (NUL included) removed and tabs turned
// into blanks, so that nothing a client sends can break the lines that the
// server builds from it.
std::string Sanitize(std::string_view line);

// The bytes as readable text for the verbose log: printable ASCII as it is,
// everything else as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace sandbox

#endif  // VEX_SANDBOX_TEXT_H_
