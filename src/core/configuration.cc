#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "bot/chat_bot.h"
#include "core/format.h"
#include "core/input_file.h"
#include "core/line_pieces.h"
#include "core/text.h"

namespace vex {

namespace {

// The login line is one output line: 0x03, 0x04, the name, CR LF, the
// password, CR LF.
constexpr size_t kMaxLoginNameAndPassword = 249;

bool IsKeyDelimiter(char c) { return c == '=' || c == '\r' || c == '\n'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The settings that take the first word of their value.
constexpr const char* kWordKeys[] = {"username", "password",       "server",
                                     "userlist", "accesspassword", "opflags",
                                     "seenlimit"};
constexpr const char* kKeys[] = {"username", "password", "server",
                                 "home",     "userlist", "accesspassword",
                                 "opflags",  "quota",    "seenlimit"};

// The key as it is spelt in the table, or null when it names no setting.
const char* KnownKey(std::string_view key) {
  for (const char* known : kKeys) {
    if (EqualFoldingAscii(key, known)) return known;
  }
  return nullptr;
}

bool TakesFirstWord(const char* key) {
  for (const char* word : kWordKeys) {
    if (std::strcmp(word, key) == 0) return true;
  }
  return false;
}

enum class Split { kDone, kNoEquals, kNoValue };

// The first word of a text, cut to a name's length.
std::string FirstWordOf(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsWhiteSpace(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !IsWhiteSpace(text[end])) ++end;
  return CutTo(text.substr(start, end - start), kMaxNameLength);
}

// Splits one line into key and value the way the reader always has: the
// first part runs to the first '=', CR or LF (a run of those at the start is
// passed over), the value is the rest up to the next CR or LF (a run of
// those is passed over first). The key is the first word of the first part,
// also when the value is missing.
Split SplitLine(const char* line, std::string* key, std::string* value) {
  const char* p = line;
  while (*p != '\0' && IsKeyDelimiter(*p)) ++p;
  // Not blank, yet nothing but delimiters: an '=' with nothing around it.
  if (*p == '\0') return Split::kNoValue;
  const char* first = p;
  while (*p != '\0' && !IsKeyDelimiter(*p)) ++p;
  *key = FirstWordOf(std::string_view(first, static_cast<size_t>(p - first)));
  if (*p == '\0') return Split::kNoEquals;
  const bool equals = *p == '=';
  ++p;
  while (*p != '\0' && IsLineEnd(*p)) ++p;
  if (*p == '\0') return equals ? Split::kNoValue : Split::kNoEquals;
  const char* valueStart = p;
  while (*p != '\0' && !IsLineEnd(*p)) ++p;
  const char* valueEnd = p;
  while (valueStart < valueEnd && IsWhiteSpace(*valueStart)) ++valueStart;
  value->assign(valueStart, static_cast<size_t>(valueEnd - valueStart));
  return Split::kDone;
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

void ChatBot::NoteConfigLine(const std::string& message) {
  configNoteLog_.Add(message);
  if (onConfigNote) onConfigNote(message);
}

int ChatBot::LoadConfig(const char* path) {
  configLineOfKey.clear();
  InputFile file;
  if (!file.Open(path, kConfigFileLimit)) {
    setupError = Format("%s: %s", path, file.Problem().c_str());
    return 0;
  }
  configNoteLog_.Begin(path);
  // A line longer than this is read, and counted, in pieces.
  constexpr size_t kLongestPiece = 255;
  std::string piece;
  bool cut = false;
  int number = 0;
  while (file.ReadPiece(kLongestPiece, &piece, &cut)) {
    ++number;
    // The reading stops at a NUL byte, as it always has.
    const char* line = PieceText(piece, number);
    if (cut) NoteConfigLine(CutLineNote(path, number, kLongestPiece));
    if (line[0] == ';' || line[0] == '/') continue;
    if (IsBlank(line)) continue;
    std::string key;
    std::string value;
    switch (SplitLine(line, &key, &value)) {
      case Split::kDone:
        break;
      case Split::kNoEquals:
        // Only a known key is quoted: a line without '=' may be a stray
        // password.
        if (const char* known = KnownKey(key)) {
          NoteConfigLine(Format("Skipped %s line %d: no '=' after \"%s\".",
                                path, number, known));
        } else {
          NoteConfigLine(
              Format("Skipped %s line %d: no '=' between a key and a value.",
                     path, number));
        }
        continue;
      case Split::kNoValue:
        if (key.empty()) {
          NoteConfigLine(
              Format("Skipped %s line %d: no key and no value.", path, number));
        } else {
          NoteConfigLine(Format("Skipped %s line %d: \"%s\" has no value.",
                                path, number, key.c_str()));
        }
        continue;
    }
    const char* known = KnownKey(key);
    if (known == nullptr) {
      NoteConfigLine(Format("Unrecognized token \"%s\" in config file line %d.",
                            key.c_str(), number));
      continue;
    }
    if (!SetConfigValue(known, value, path, number)) continue;
    NoteChangedValue(known, value, path, number);
    auto [earlier, isNew] = configLineOfKey.try_emplace(known, number);
    if (!isNew) {
      NoteConfigLine(Format(
          "Changed %s line %d: %s is set again on line %d, which counts.", path,
          earlier->second, known, number));
      earlier->second = number;
    }
  }
  configNoteLog_.End();
  // A file that opens but cannot be read (a directory, an I/O error), or
  // that grew past the limit while it was read, is as unusable as a
  // missing one.
  if (file.outcome() != InputFile::Outcome::kRead) {
    setupError = Format("%s: %s", path, file.Problem().c_str());
    return 0;
  }
  return 1;
}

void ChatBot::NoteChangedValue(const char* key, const std::string& value,
                               const char* path, int number) {
  if (!TakesFirstWord(key)) {
    if (value.size() > kMaxNameLength && std::strcmp(key, "home") == 0) {
      NoteConfigLine(Format("Changed %s line %d: %s cut to %zu characters.",
                            path, number, key, kMaxNameLength));
    }
    return;
  }
  size_t end = 0;
  while (end < value.size() && !IsWhiteSpace(value[end])) ++end;
  if (end > kMaxNameLength) {
    NoteConfigLine(Format("Changed %s line %d: %s cut to %zu characters.", path,
                          number, key, kMaxNameLength));
  }
  if (!IsBlank(std::string_view(value).substr(end))) {
    NoteConfigLine(
        Format("Changed %s line %d: %s takes one word; the rest is ignored.",
               path, number, key));
  }
}

bool ChatBot::SetConfigValue(const char* key, const std::string& value,
                             const char* path, int number) {
  const std::string_view name = key;
  if (name == "username") {
    userName = ConfigWord(value);
  } else if (name == "password") {
    password = ConfigWord(value);
  } else if (name == "server") {
    server = ConfigWord(value);
  } else if (name == "home") {
    homeChannel = CutTo(value, kMaxNameLength);
  } else if (name == "userlist") {
    userListPath = ConfigWord(value);
  } else if (name == "accesspassword") {
    accessPassword = ConfigWord(value);
  } else if (name == "opflags") {
    if (!ParseFlagBits(ConfigWord(value), &opFlags)) {
      NoteConfigLine(Format(
          "Skipped %s line %d: opflags must be a number, decimal or 0x-hex.",
          path, number));
      return false;
    }
  } else if (name == "quota") {
    ServerQuota quota;
    if (!ParseQuota(value, &quota)) {
      NoteConfigLine(
          Format("Skipped %s line %d: quota must be four positive numbers: "
                 "units, window seconds, characters per unit, longest line.",
                 path, number));
      return false;
    }
    output.SetQuota(quota);
  } else if (name == "seenlimit") {
    int64_t limit = 0;
    if (!ParsePositive(ConfigWord(value), &limit)) {
      NoteConfigLine(Format(
          "Skipped %s line %d: seenlimit must be a whole number from 1 to "
          "1000000000.",
          path, number));
      return false;
    }
    seenLimit = static_cast<size_t>(limit);
  }
  return true;
}

std::string ChatBot::AccountProblem(const char* configPath) const {
  const std::pair<const char*, const std::string*> kAccount[] = {
      {"username", &userName}, {"password", &password}};
  for (const auto& [key, value] : kAccount) {
    if (!configLineOfKey.contains(key)) {
      return Format("%s: %s is not set", configPath, key);
    }
    if (value->empty()) return Format("%s: %s is empty", configPath, key);
  }
  if (userName.size() + password.size() > kMaxLoginNameAndPassword) {
    return Format(
        "%s: username and password together are longer than %zu characters",
        configPath, kMaxLoginNameAndPassword);
  }
  return "";
}

}  // namespace vex
