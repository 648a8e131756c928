#include "moderation/ban_arguments.h"

#include <charconv>

#include "core/text.h"
#include "moderation/command_table.h"

namespace vex {

namespace {

// Names and times are words of at most 127 characters.
constexpr size_t kWordCapacity = 128;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A word that an owner meant as a number of minutes.
bool LooksLikeTime(const std::string& word) {
  if (word.empty()) return false;
  const size_t first = (word[0] == '-' || word[0] == '+') ? 1 : 0;
  return first < word.size() && IsDigit(word[first]);
}

}  // namespace

bool ParseBanArguments(const char* arguments, bool timed, BanArguments* out) {
  *out = BanArguments{};
  while (IsWhiteSpace(*arguments)) ++arguments;
  const char* rest = FirstWord(arguments, &out->target, kWordCapacity);
  if (rest == nullptr) rest = "";
  if (timed) {
    while (IsWhiteSpace(*rest)) ++rest;
    std::string word;
    const char* afterTime = FirstWord(rest, &word, kWordCapacity);
    if (LooksLikeTime(word)) {
      int minutes = 0;
      const char* digits = word.data() + (word[0] == '+' ? 1 : 0);
      const auto [end, error] =
          std::from_chars(digits, word.data() + word.size(), minutes);
      if (error != std::errc() || end != word.data() + word.size() ||
          minutes < 1 || minutes > kMostBanMinutes) {
        return false;
      }
      out->minutes = minutes;
      rest = afterTime == nullptr ? "" : afterTime;
    }
  }
  while (IsWhiteSpace(*rest)) ++rest;
  out->reason = rest;
  StripLineBreaks(out->reason);
  out->reason = std::string(WithoutTrailingWhiteSpace(out->reason));
  return true;
}

}  // namespace vex
