#include "core/config_reader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/format.h"
#include "core/line_pieces.h"
#include "core/text.h"

namespace vex {

namespace {

bool IsKeyDelimiter(char c) { return c == '=' || c == '\r' || c == '\n'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The settings that take the first word of their value.
constexpr const char* kWordKeys[] = {"username",  "password",       "server",
                                     "userlist",  "accesspassword", "opflags",
                                     "seenlimit", "refusals", "responses"};
constexpr const char* kKeys[] = {
    "username",       "password", "server",   "home",     "userlist",
    "accesspassword", "opflags",  "quota",    "seenlimit", "refusals",
    "responses"};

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

// Reads one file into one Settings value, telling each note as it comes.
class Reader {
 public:
  Reader(const char* path, Settings* settings, const NoteSink& note)
      : path_(path), settings_(*settings), note_(note) {}

  void Line(const char* line, int number);

 private:
  void Note(const std::string& message) {
    if (note_) note_(message);
  }
  // Stores one setting; false, after noting why, when the value is unfit.
  bool SetValue(const char* key, const std::string& value, int number);
  // Notes a value that was cut or lost words on the way in.
  void NoteChangedValue(const char* key, const std::string& value, int number);

  const char* path_;
  Settings& settings_;
  const NoteSink& note_;
};

void Reader::Line(const char* line, int number) {
  if (line[0] == ';' || line[0] == '/') return;
  if (IsBlank(line)) return;
  std::string key;
  std::string value;
  switch (SplitLine(line, &key, &value)) {
    case Split::kDone:
      break;
    case Split::kNoEquals:
      // Only a known key is quoted: a line without '=' may be a stray
      // password.
      if (const char* known = KnownKey(key)) {
        Note(Format("Skipped %s line %d: no '=' after \"%s\".", path_, number,
                    known));
      } else {
        Note(Format("Skipped %s line %d: no '=' between a key and a value.",
                    path_, number));
      }
      return;
    case Split::kNoValue:
      if (key.empty()) {
        Note(Format("Skipped %s line %d: no key and no value.", path_, number));
      } else {
        Note(Format("Skipped %s line %d: \"%s\" has no value.", path_, number,
                    key.c_str()));
      }
      return;
  }
  const char* known = KnownKey(key);
  if (known == nullptr) {
    Note(Format("Unrecognized token \"%s\" in config file line %d.",
                key.c_str(), number));
    return;
  }
  if (!SetValue(known, value, number)) return;
  NoteChangedValue(known, value, number);
  auto [earlier, isNew] = settings_.lineOfKey.try_emplace(known, number);
  if (!isNew) {
    Note(Format("Changed %s line %d: %s is set again on line %d, which counts.",
                path_, earlier->second, known, number));
    earlier->second = number;
  }
}

void Reader::NoteChangedValue(const char* key, const std::string& value,
                              int number) {
  if (!TakesFirstWord(key)) {
    if (value.size() > kMaxNameLength && std::strcmp(key, "home") == 0) {
      Note(Format("Changed %s line %d: %s cut to %zu characters.", path_,
                  number, key, kMaxNameLength));
    }
    return;
  }
  size_t end = 0;
  while (end < value.size() && !IsWhiteSpace(value[end])) ++end;
  if (end > kMaxNameLength) {
    Note(Format("Changed %s line %d: %s cut to %zu characters.", path_, number,
                key, kMaxNameLength));
  }
  if (!IsBlank(std::string_view(value).substr(end))) {
    Note(Format("Changed %s line %d: %s takes one word; the rest is ignored.",
                path_, number, key));
  }
}

bool Reader::SetValue(const char* key, const std::string& value, int number) {
  const std::string_view name = key;
  if (name == "username") {
    settings_.userName = ConfigWord(value);
  } else if (name == "password") {
    settings_.password = ConfigWord(value);
  } else if (name == "server") {
    settings_.server = ConfigWord(value);
  } else if (name == "home") {
    settings_.homeChannel = CutTo(value, kMaxNameLength);
  } else if (name == "userlist") {
    settings_.userListPath = ConfigWord(value);
  } else if (name == "accesspassword") {
    settings_.accessPassword = ConfigWord(value);
  } else if (name == "opflags") {
    if (!ParseFlagBits(ConfigWord(value), &settings_.opFlags)) {
      Note(Format(
          "Skipped %s line %d: opflags must be a number, decimal or 0x-hex.",
          path_, number));
      return false;
    }
  } else if (name == "quota") {
    ServerQuota quota;
    if (!ParseQuota(value, &quota)) {
      Note(
          Format("Skipped %s line %d: quota must be four positive numbers: "
                 "units, window seconds, characters per unit, longest line.",
                 path_, number));
      return false;
    }
    settings_.quota = quota;
  } else if (name == "seenlimit") {
    int64_t limit = 0;
    if (!ParsePositive(ConfigWord(value), &limit)) {
      Note(Format(
          "Skipped %s line %d: seenlimit must be a whole number from 1 to "
          "1000000000.",
          path_, number));
      return false;
    }
    settings_.seenLimit = static_cast<size_t>(limit);
  } else if (name == "refusals") {
    const std::string word = ConfigWord(value);
    if (EqualFoldingAscii(word, "tell")) {
      settings_.tellRefusals = true;
    } else if (EqualFoldingAscii(word, "silent")) {
      settings_.tellRefusals = false;
    } else {
      Note(Format("Skipped %s line %d: refusals must be tell or silent.", path_,
                  number));
      return false;
    }
  } else if (name == "responses") {
    settings_.responsesPath = ConfigWord(value);
  }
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

int ReadSettings(const char* path, Settings* settings, const NoteSink& note,
                 std::string* failure) {
  *settings = Settings();
  InputFile file;
  if (!file.Open(path, kConfigFileLimit)) {
    *failure = Format("%s: %s", path, file.Problem().c_str());
    return 0;
  }
  Reader reader(path, settings, note);
  // A line longer than this is read, and counted, in pieces.
  constexpr size_t kLongestPiece = 255;
  std::string piece;
  bool cut = false;
  int number = 0;
  while (file.ReadPiece(kLongestPiece, &piece, &cut)) {
    ++number;
    // The reading stops at a NUL byte, as it always has.
    const char* line = PieceText(piece, number);
    if (cut && note) note(CutLineNote(path, number, kLongestPiece));
    reader.Line(line, number);
  }
  // A file that opens but cannot be read (a directory, an I/O error), or
  // that grew past the limit while it was read, is as unusable as a
  // missing one.
  if (file.outcome() != InputFile::Outcome::kRead) {
    *failure = Format("%s: %s", path, file.Problem().c_str());
    return 0;
  }
  return 1;
}

}  // namespace vex
