/*
 * Enumerates candidate names for wildcard checks and scans patterns for repeated '%' runs. The
 * alphabet builder folds A-Z and stops at a NUL, and its result can serve as the generator's
 * alphabet, where the number of names grows as a power of its size. No state is kept between
 * calls.
 */
#include "support/pattern_intersection_oracle.h"

#include <algorithm>
#include <array>

namespace vex::testing {

std::vector<std::string> AllNames(std::string_view alphabet, size_t longest) {
  std::vector<std::string> names;
  size_t lengthBegin = 0;
  names.emplace_back();  // the empty stem, dropped below
  for (size_t length = 1; length <= longest; ++length) {
    const size_t lengthEnd = names.size();
    // Extends only the names of the previous length, up to an end fixed before the vector grows:
    // "ab" up to 2 gives a, b, aa, ab, ba, bb.
    for (size_t i = lengthBegin; i < lengthEnd; ++i) {
      for (char c : alphabet) names.push_back(names[i] + c);
    }
    lengthBegin = lengthEnd;
  }
  names.erase(names.begin());
  return names;
}

std::string DecidingAlphabet(std::string_view a, std::string_view b) {
  auto fold = [](unsigned char c) {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  };
  std::array<bool, 256> used{};
  used[' '] = true;
  for (std::string_view pattern : {a, b}) {
    for (char c : pattern.substr(0, pattern.find('\0'))) {
      used[fold(static_cast<unsigned char>(c))] = true;
    }
  }
  std::string alphabet;
  for (int c = 1; c < 256; ++c) {
    if (used[c]) alphabet += static_cast<char>(c);
  }
  for (int c = 1; c < 256; ++c) {
    // Folded, so 'A' is not taken as unused when 'a' is compared.
    if (!used[fold(static_cast<unsigned char>(c))]) {
      alphabet += static_cast<char>(c);
      break;
    }
  }
  return alphabet;
}

bool HasTwoPercentRunsInAStretch(std::string_view pattern) {
  pattern = pattern.substr(0, pattern.find('\0'));
  int runs = 0;
  size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] == '\\') {
      i += 2;
    } else if (pattern[i] == '*' || pattern[i] == '%') {
      const size_t begin = i;
      while (i < pattern.size() && pattern[i] == '%') ++i;
      const bool star =
          pattern[begin] == '*' || (i < pattern.size() && pattern[i] == '*');
      while (star && i < pattern.size() &&
             (pattern[i] == '*' || pattern[i] == '%')) {
        ++i;
      }
      // "%a?b%c" counts to 2; in "%a*b%c" the star resets the count, leaving 1.
      runs = star ? 0 : runs + 1;
      if (runs == 2) return true;
    } else {
      ++i;
    }
  }
  return false;
}

}  // namespace vex::testing
