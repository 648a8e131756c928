#include "core/wildcard_match.h"

#include <array>

namespace vex {
namespace {

using Byte = unsigned char;

constexpr Byte kBlank = ' ';

// Only A-Z fold, whatever the locale: a byte of 0x80 and above means
// different letters in different encodings, so it matches only itself.
constexpr std::array<Byte, 256> MakeFoldTable() {
  std::array<Byte, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<Byte>(i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i);
  }
  return table;
}

constexpr std::array<Byte, 256> kFoldTable = MakeFoldTable();

// A place to retry from after a mismatch; `pattern` is null when unset.
struct ResumePoint {
  const Byte* pattern = nullptr;
  const Byte* text = nullptr;

  bool IsSet() const { return pattern != nullptr; }
  void Drop() { pattern = nullptr; }
};

// Never steps past a NUL in `*p`: no text byte folds to NUL, and the caller
// only compares while `*t` is not NUL.
bool MatchLiteral(const Byte*& p, const Byte*& t, int& run) {
  if (kFoldTable[*p] != kFoldTable[*t]) return false;
  ++p;
  ++t;
  ++run;
  return true;
}

// `steps`, when not null, counts the turns of the main loop.
int Match(const char* pattern, const char* text, bool repeatLastLiteral,
          long* steps) {
  if (pattern == nullptr || text == nullptr || *pattern == '\0' ||
      *text == '\0') {
    return 0;
  }
  const Byte* const pattern_start = reinterpret_cast<const Byte*>(pattern);
  const Byte* p = pattern_start;
  const Byte* t = reinterpret_cast<const Byte*>(text);
  // Score is split so that a retry forgets only what it redoes: `run` since
  // the last resume point, `pending` for stretches closed by a '%', `bank` for
  // stretches closed by a '*' (which are never redone).
  int run = 0;
  int pending = 0;
  int bank = 1;
  ResumePoint percent;
  ResumePoint star;

  // A run of '*' and '%' starting with '*' behaves as one '*'.
  auto begin_star = [&] {
    while (*p == '*' || *p == '%') ++p;
    bank += run + pending;
    run = 0;
    pending = 0;
    percent.Drop();
    star = {p, t};
  };

  while (*t != '\0') {
    if (steps != nullptr) ++*steps;
    bool matched = true;
    switch (*p) {
      case '~': {
        int pattern_blanks = 0;
        while (*p == '~' || *p == kBlank) {
          ++p;
          ++pattern_blanks;
        }
        run += pattern_blanks;
        int text_blanks = 0;
        while (*t == kBlank) {
          ++t;
          ++text_blanks;
        }
        matched = text_blanks >= pattern_blanks;
        break;
      }
      case '?':
        ++p;
        ++t;
        break;
      case '*':
        begin_star();
        break;
      case '%':
        while (*p == '%') ++p;
        if (*p == '*') {
          begin_star();
        } else if (*t != kBlank) {
          // At a blank the '%' is simply empty: it may never take one in, so
          // there is nothing to retry.
          pending += run;
          run = 0;
          percent = {p, t};
        }
        break;
      case '\0': {
        // Pattern used up with text left. A trailing '*' (possibly behind
        // '?'s) takes the rest; otherwise the last literal may repeat, so that
        // "hi" also answers "hiii".
        const Byte* q = p - 1;
        while (q > pattern_start && *q == '?') --q;
        if (*q == '*' && (q == pattern_start || q[-1] != '\\')) {
          return bank + pending + run;
        }
        if (!repeatLastLiteral) {
          matched = false;
          break;
        }
        p = q;
        matched = MatchLiteral(p, t, run);
        break;
      }
      case '\\':
        ++p;
        matched = MatchLiteral(p, t, run);
        break;
      default:
        matched = MatchLiteral(p, t, run);
        break;
    }
    if (matched) continue;

    run = 0;
    if (percent.IsSet()) {
      t = ++percent.text;
      p = percent.pattern;
      if (*t == kBlank || *t == '\0') percent.Drop();
    } else if (star.IsSet()) {
      // An attempt that began on a blank under a leading '~' took the whole
      // run of blanks; one that begins further into the run ends it at the
      // same place with the same state and fails the same way. Skipping
      // them keeps long runs of blanks from costing quadratic time.
      if (*star.pattern == '~' && *star.text == kBlank) {
        while (star.text[1] == kBlank) ++star.text;
      }
      t = ++star.text;
      p = star.pattern;
      pending = 0;
    } else {
      return 0;
    }
  }

  // Text used up: only '*' and '%' may remain, and no retry is attempted.
  while (*p == '*' || *p == '%') ++p;
  return *p == '\0' ? bank + pending + run : 0;
}

}  // namespace

int WildcardMatch(const char* pattern, const char* text) {
  return Match(pattern, text, /*repeatLastLiteral=*/true, nullptr);
}

int WildcardMatchWhole(const char* pattern, const char* text) {
  return Match(pattern, text, /*repeatLastLiteral=*/false, nullptr);
}

int WildcardMatchCountingSteps(const char* pattern, const char* text,
                               bool whole, long* steps) {
  return Match(pattern, text, /*repeatLastLiteral=*/!whole, steps);
}

}  // namespace vex
