#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/chat_bot.h"
#include "core/format.h"
#include "core/text.h"

namespace vex {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool IsKeyDelimiter(char c) { return c == '=' || c == '\r' || c == '\n'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Splits one line into key and value the way the reader always has: the
// first part runs to the first '=', CR or LF (a run of those at the start is
// passed over), the value is the rest up to the next CR or LF (a run of
// those is passed over first). False when either part is missing.
bool SplitLine(const char* line, std::string* key, std::string* value) {
  const char* p = line;
  while (*p != '\0' && IsKeyDelimiter(*p)) ++p;
  if (*p == '\0') return false;
  const char* first = p;
  while (*p != '\0' && !IsKeyDelimiter(*p)) ++p;
  const char* firstEnd = p;
  if (*p == '\0') return false;
  ++p;
  while (*p != '\0' && IsLineEnd(*p)) ++p;
  if (*p == '\0') return false;
  const char* valueStart = p;
  while (*p != '\0' && !IsLineEnd(*p)) ++p;
  const char* valueEnd = p;

  while (first < firstEnd && IsWhiteSpace(*first)) ++first;
  const char* keyEnd = first;
  while (keyEnd < firstEnd && !IsWhiteSpace(*keyEnd)) ++keyEnd;
  *key = CutTo(std::string_view(first, static_cast<size_t>(keyEnd - first)),
               kMaxNameLength);

  while (valueStart < valueEnd && IsWhiteSpace(*valueStart)) ++valueStart;
  value->assign(valueStart, static_cast<size_t>(valueEnd - valueStart));
  return true;
}

// A whole number in decimal, or in hexadecimal after "0x"; false for
// anything else, a sign included, and for values past 32 bits.
bool ParseFlagBits(const std::string& word, int32_t* bits) {
  const bool hex =
      word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  const char* digits = word.c_str() + (hex ? 2 : 0);
  if (*digits == '\0') return false;
  uint64_t value = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') {
      digit = *p - '0';
    } else if (hex && FoldAscii(*p) >= 'a' && FoldAscii(*p) <= 'f') {
      digit = FoldAscii(*p) - 'a' + 10;
    } else {
      return false;
    }
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return false;
  }
  *bits = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

// A decimal whole number from 1 to 1,000,000,000.
bool ParsePositive(std::string_view word, int64_t* number) {
  if (word.empty() || word.size() > 10) return false;
  int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 1'000'000'000) return false;
  *number = value;
  return true;
}

// "units window characters-per-unit longest-line": four positive numbers.
bool ParseQuota(std::string_view value, ServerQuota* quota) {
  int64_t numbers[4];
  size_t at = 0;
  for (int64_t& number : numbers) {
    while (at < value.size() && IsWhiteSpace(value[at])) ++at;
    size_t end = at;
    while (end < value.size() && !IsWhiteSpace(value[end])) ++end;
    if (!ParsePositive(value.substr(at, end - at), &number)) return false;
    at = end;
  }
  while (at < value.size() && IsWhiteSpace(value[at])) ++at;
  if (at != value.size()) return false;
  quota->units = static_cast<int>(numbers[0]);
  quota->windowSeconds = static_cast<int>(numbers[1]);
  quota->charactersPerUnit = static_cast<int>(numbers[2]);
  quota->longestLine = static_cast<int>(numbers[3]);
  return true;
}

}  // namespace

std::string ConfigWord(std::string_view value) {
  size_t start = 0;
  while (start < value.size() && IsWhiteSpace(value[start])) ++start;
  size_t end = start;
  while (end < value.size() && !IsWhiteSpace(value[end])) ++end;
  return CutTo(value.substr(start, end - start), kMaxNameLength);
}

int ChatBot::LoadConfig(const char* path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) {
    setupError = Format("%s: cannot open: %s", path, std::strerror(errno));
    return 0;
  }
  // A line longer than the buffer is read, and counted, in pieces.
  char line[256];
  int number = 0;
  while (std::fgets(line, sizeof line, file.get()) != nullptr) {
    ++number;
    if (line[0] == ';' || line[0] == '/') continue;
    std::string key;
    std::string value;
    if (!SplitLine(line, &key, &value)) continue;
    if (EqualFoldingAscii(key, "username")) {
      userName = ConfigWord(value);
    } else if (EqualFoldingAscii(key, "password")) {
      password = ConfigWord(value);
    } else if (EqualFoldingAscii(key, "server")) {
      server = ConfigWord(value);
    } else if (EqualFoldingAscii(key, "home")) {
      homeChannel = CutTo(value, kMaxNameLength);
    } else if (EqualFoldingAscii(key, "userlist")) {
      userListPath = ConfigWord(value);
    } else if (EqualFoldingAscii(key, "accesspassword")) {
      accessPassword = ConfigWord(value);
    } else if (EqualFoldingAscii(key, "opflags")) {
      if (!ParseFlagBits(ConfigWord(value), &opFlags)) {
        Log("Skipped config file line %d: opflags must be a number, decimal "
            "or 0x-hex.",
            number);
      }
    } else if (EqualFoldingAscii(key, "quota")) {
      if (!ParseQuota(value, &quota)) {
        Log("Skipped config file line %d: quota must be four positive "
            "numbers: units, window seconds, characters per unit, longest "
            "line.",
            number);
      }
    } else if (EqualFoldingAscii(key, "seenlimit")) {
      int64_t limit = 0;
      if (ParsePositive(ConfigWord(value), &limit)) {
        seenLimit = static_cast<size_t>(limit);
      } else {
        Log("Skipped config file line %d: seenlimit must be a whole number "
            "from 1 to 1000000000.",
            number);
      }
    } else {
      Log("Unrecognized token \"%s\" in config file line %d.", key.c_str(),
          number);
    }
  }
  // A file that opens but cannot be read (a directory, an I/O error) is as
  // unusable as a missing one.
  if (std::ferror(file.get())) {
    setupError = Format("%s: cannot read: %s", path, std::strerror(errno));
    return 0;
  }
  return 1;
}

}  // namespace vex
