#include <cerrno>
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
