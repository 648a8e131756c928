// "Vex.cfg" contents through LoadConfig, compared with a model of the
// reading rules written from the configuration file's description:
// pieces of at most 255 bytes ending at LF, a UTF-8 byte-order mark before
// the first line passed over, comments by the very first character, the
// split at the first '=', CR or LF, keys without regard to case, values cut
// at their first blank except `home` and `quota`, everything cut to 127
// characters, and one note, with its line number, for every line that is
// skipped or changed; the log holds the first hundred notes, control bytes
// escaped, and a count of the rest.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_reader.h"
#include "core/format.h"
#include "core/settings.h"
#include "fuzz_support.h"

namespace {

// Words and `home` are both cut to this length, and the notes about cutting use the same bound.
constexpr size_t kLongest = 127;

// The range '\t' to '\r' takes in tab, LF, vertical tab, form feed and CR. Spelling it out keeps
// the model independent of the locale, and bytes from 0x80 up are not blanks.
bool IsBlankByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view SkipBlanks(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsBlankByte(text[at])) ++at;
  return text.substr(at);
}

// The cut is silent, so a caller that must report it has to measure the uncut text itself, as
// Model does. Text of blanks alone gives an empty word.
std::string FirstWordOf(std::string_view text) {
  text = SkipBlanks(text);
  size_t end = 0;
  while (end < text.size() && !IsBlankByte(text[end])) ++end;
  return std::string(text.substr(0, std::min(end, kLongest)));
}

// Folds only A to Z. Comparing the sizes first keeps b[i] within range and rules out a match on a
// mere prefix.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// What the model and the reader are compared on. The defaulted == takes in the log, so the wording
// and order of the notes must agree too. `opflags`, `quota` and `seenlimit` have no field: they
// are checked only through their notes.
struct Settings {
  std::string userName, password, server, home, userList, accessPassword,
      responses;
  bool tellRefusals = false;
  std::vector<std::string> log;
  bool operator==(const Settings&) const = default;
};

bool IsDecimal(std::string_view word) {
  return !word.empty() &&
         word.find_first_not_of("0123456789") == std::string_view::npos;
}

// opflags: decimal, or hexadecimal after 0x, within 32 bits.
bool FitFlags(const std::string& word) {
  // A bare "0x" is too short to count as hexadecimal, so it is tried as decimal and refused for
  // its 'x'.
  const bool hex =
      word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  const std::string digits = hex ? word.substr(2) : word;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.empty() ||
      digits.find_first_not_of(allowed) != std::string::npos) {
    return false;
  }
  // Leading zeros go first, so that the number of digits left tells the size; a word of zeros
  // alone is a valid 0.
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return true;
  const std::string significant = digits.substr(first);
  if (hex) return significant.size() <= 8;
  // Ten digits against ten compare as text just as they do as numbers: "4294967295" passes,
  // "4294967296" does not.
  return significant.size() < 10 ||
         (significant.size() == 10 && significant <= "4294967295");
}

// A whole number from 1 to 1,000,000,000, at most ten digits.
bool FitPositive(std::string_view word) {
  // The length limit also keeps std::stoll from throwing on overflow. Leading zeros count towards
  // it: "0000000001" is 1, but one more zero is refused.
  if (!IsDecimal(word) || word.size() > 10) return false;
  const long long value = std::stoll(std::string(word));
  return value >= 1 && value <= 1000000000;
}

bool FitQuota(std::string_view value) {
  std::vector<std::string_view> words;
  size_t at = 0;
  for (;;) {
    // `value` shrinks on each pass, so `at` is an offset into what the last pass left, not into
    // the original text.
    value = SkipBlanks(value.substr(at));
    if (value.empty()) break;
    size_t end = 0;
    while (end < value.size() && !IsBlankByte(value[end])) ++end;
    words.push_back(value.substr(0, end));
    at = end;
  }
  if (words.size() != 4) return false;
  return std::all_of(words.begin(), words.end(), FitPositive);
}

// Reads the file piece by piece and gathers settings and notes in the order the reader must give
// them: for one line, first the note on its length, then why it is skipped or changed, last that
// it replaces an earlier line.
Settings Model(std::string_view file, const std::string& path) {
  Settings settings;
  // The last accepted line for each key. A skipped line never gets here, so it neither replaces an
  // earlier setting nor is reported as replaced.
  std::map<std::string, int> lineOf;
  auto note = [&](const std::string& text) { settings.log.push_back(text); };
  const char* kKeys[] = {"username",  "password",       "server",   "home",
                         "userlist",  "accesspassword", "opflags",  "quota",
                         "seenlimit", "refusals",       "responses"};
  size_t at = 0;
  int number = 0;
  while (at < file.size()) {
    size_t length = std::min<size_t>(255, file.size() - at);
    const size_t lineFeed = file.find('\n', at);
    if (lineFeed != std::string_view::npos) {
      length = std::min(length, lineFeed - at + 1);
    }
    std::string_view line = file.substr(at, length);
    at += length;
    ++number;
    // Must be worked out before the NUL and the byte-order mark shorten `line`. A piece of 255
    // bytes that ends the file has no rest, so it is not cut.
    const bool cut = length == 255 && line.back() != '\n' && at < file.size();
    // `at` has already moved on, so whatever follows a NUL within the piece is dropped, not read
    // as another line.
    line = line.substr(0, line.find('\0'));
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    // Comes before the comment test: an overlong comment is noted too, since its rest is read as a
    // line of its own and need not be a comment.
    if (cut) {
      note(
          vex::Format("Changed %s line %d: longer than 255 characters; the "
                      "rest is read as line %d.",
                      path.c_str(), number, number + 1));
    }
    if (!line.empty() && (line[0] == ';' || line[0] == '/')) continue;
    if (SkipBlanks(line).empty()) continue;
    // Leading '=' are passed over, so "==home=x" still sets `home`, while a line of nothing but
    // '=' has no key.
    const size_t keyStart = line.find_first_not_of("=\r\n");
    if (keyStart == std::string_view::npos) {
      note(vex::Format("Skipped %s line %d: no key and no value.", path.c_str(),
                       number));
      continue;
    }
    const size_t split = line.find_first_of("=\r\n", keyStart);
    const std::string key = FirstWordOf(line.substr(
        keyStart, split == std::string_view::npos ? std::string_view::npos
                                                  : split - keyStart));
    // Points to the lower-case spelling in the table, which is how later notes name the key,
    // however the file wrote it.
    const char* known = nullptr;
    for (const char* candidate : kKeys) {
      if (SameKey(key, candidate)) known = candidate;
    }
    // The split may be a CR inside the line: "home", CR, "x" sets `home` to "x" without any '='. A
    // second '=' is not skipped, so "home==x" gives "=x".
    const size_t valueStart = split == std::string_view::npos
                                  ? std::string_view::npos
                                  : line.find_first_not_of("\r\n", split + 1);
    // The character at the split picks the note: after '=' the value is missing; otherwise the '='
    // is, and the key is named only if it is known.
    if (valueStart == std::string_view::npos) {
      if (split != std::string_view::npos && line[split] == '=' &&
          key.empty()) {
        note(vex::Format("Skipped %s line %d: no key and no value.",
                         path.c_str(), number));
      } else if (split != std::string_view::npos && line[split] == '=') {
        note(vex::Format("Skipped %s line %d: \"%s\" has no value.",
                         path.c_str(), number, key.c_str()));
      } else if (known != nullptr) {
        note(vex::Format("Skipped %s line %d: no '=' after \"%s\".",
                         path.c_str(), number, known));
      } else {
        note(
            vex::Format("Skipped %s line %d: no '=' between a key and a value.",
                        path.c_str(), number));
      }
      continue;
    }
    // With no CR or LF left the length wraps to a huge number, which substr clamps to the end of
    // the line. A value of blanks alone becomes empty here, which the plain text keys accept
    // without a note.
    const std::string_view value = SkipBlanks(line.substr(
        valueStart, line.find_first_of("\r\n", valueStart) - valueStart));
    if (known == nullptr) {
      note(vex::Format("Unrecognized token \"%s\" in config file line %d.",
                       key.c_str(), number));
      continue;
    }
    const std::string name = known;
    const std::string word = FirstWordOf(value);
    // The checks that refuse a value come before any assignment, so a refused line leaves the
    // earlier setting standing.
    if (name == "opflags" && !FitFlags(word)) {
      note(vex::Format(
          "Skipped %s line %d: opflags must be a number, decimal or 0x-hex.",
          path.c_str(), number));
      continue;
    }
    // Takes the whole value, since the first word would hold just one of the four numbers.
    if (name == "quota" && !FitQuota(value)) {
      note(vex::Format(
          "Skipped %s line %d: quota must be four positive numbers: units, "
          "window seconds, characters per unit, longest line.",
          path.c_str(), number));
      continue;
    }
    if (name == "seenlimit" && !FitPositive(word)) {
      note(
          vex::Format("Skipped %s line %d: seenlimit must be a whole number "
                      "from 1 to 1000000000.",
                      path.c_str(), number));
      continue;
    }
    if (name == "refusals" && !SameKey(word, "tell") &&
        !SameKey(word, "silent")) {
      note(vex::Format("Skipped %s line %d: refusals must be tell or silent.",
                       path.c_str(), number));
      continue;
    }
    if (name == "refusals") settings.tellRefusals = SameKey(word, "tell");
    if (name == "username") settings.userName = word;
    if (name == "password") settings.password = word;
    if (name == "server") settings.server = word;
    if (name == "home") settings.home = std::string(value.substr(0, kLongest));
    if (name == "userlist") settings.userList = word;
    if (name == "accesspassword") settings.accessPassword = word;
    if (name == "responses") settings.responses = word;
    if (name == "home" && value.size() > kLongest) {
      note(vex::Format("Changed %s line %d: home cut to 127 characters.",
                       path.c_str(), number));
    }
    if (name != "home" && name != "quota") {
      // Measured on the uncut value, because `word` is already at most 127 long. Both notes can
      // arise from one line; "username=Bob Smith" gives only the second, with `end` at 3.
      size_t end = 0;
      while (end < value.size() && !IsBlankByte(value[end])) ++end;
      if (end > kLongest) {
        note(vex::Format("Changed %s line %d: %s cut to 127 characters.",
                         path.c_str(), number, known));
      }
      if (!SkipBlanks(value.substr(end)).empty()) {
        note(vex::Format(
            "Changed %s line %d: %s takes one word; the rest is ignored.",
            path.c_str(), number, known));
      }
    }
    const auto earlier = lineOf.find(name);
    if (earlier != lineOf.end()) {
      note(vex::Format(
          "Changed %s line %d: %s is set again on line %d, which counts.",
          path.c_str(), earlier->second, known, number));
    }
    lineOf[name] = number;
  }
  return settings;
}

// How many notes the log holds before it only counts them.
constexpr size_t kLoggedNotes = 100;

// A note as the log shows it: control bytes but tab as \xhh.
std::string Escaped(std::string_view note) {
  std::string escaped;
  for (char c : note) {
    // Without the cast, bytes from 0x80 up could be negative and would be escaped as control
    // bytes.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      escaped += vex::Format("\\x%02x", byte);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// The input and both sets of notes, for a report of a difference.
std::string Explain(std::string_view file, const Settings& loaded,
                    const Settings& expected) {
  std::string text(file);
  for (const std::string& line : loaded.log) text += "\nbot:   " + line;
  for (const std::string& line : expected.log) text += "\nmodel: " + line;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::fuzz;
  const std::string path = ScratchDir() + "/Vex.cfg";
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  WriteScratchFile(path, file);

  vex::testing::FakePlatform platform;
  vex::CommandTable commands;
  vex::ChatBot bot(platform, commands);
  // Attached before LoadConfig runs, so that the notes logged while loading are caught.
  MemoryLog log(bot);
  VEX_FUZZ_CHECK(bot.LoadConfig(path.c_str()) == 1, bot.setupError());
  // The reader tells every note; the bot logs the first hundred of them.
  std::vector<std::string> told;
  // The same file is read a second time, directly, to obtain every note, including those the log
  // merely counts.
  vex::Settings read;
  std::string failure;
  VEX_FUZZ_CHECK(vex::ReadSettings(
                     path.c_str(), &read,
                     [&](const std::string& note) { told.push_back(note); },
                     &failure) == 1,
                 failure);
  const vex::Settings& taken = bot.settings();
  VEX_FUZZ_CHECK(taken.userName == read.userName &&
                     taken.userListPath == read.userListPath &&
                     bot.home().homeChannel() == read.homeChannel,
                 "the bot took other settings than were read");

  // Filled by position, and nearly all the fields are strings, so a changed order in Settings
  // would compile and compare the wrong ones.
  Settings loaded{read.userName,      read.password,     read.server,
                  read.homeChannel,   read.userListPath, read.accessPassword,
                  read.responsesPath, read.tellRefusals, told};
  const Settings expected = Model(file, path);
  VEX_FUZZ_CHECK(loaded == expected, Explain(file, loaded, expected));

  // The log holds the first hundred notes, escaped, and a count of the
  // rest.
  std::vector<std::string> logged;
  const std::string logText = log.Text();
  CheckLogLines(logText);
  for (size_t start = 0, end;
       (end = logText.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    // Drops the first 25 characters of each log line, leaving the note. Escaping turns any CR or
    // LF inside a note into text, so each note stays one entry.
    logged.push_back(logText.substr(start + 25, end - start - 25));
  }
  std::vector<std::string> expectedLog;
  for (size_t i = 0; i < told.size() && i < kLoggedNotes; ++i) {
    expectedLog.push_back(Escaped(told[i]));
  }
  // Exactly 101 notes take the singular wording; 102 give "2 more notes", and 100 add no line at
  // all.
  if (told.size() == kLoggedNotes + 1) {
    expectedLog.push_back("1 more note about " + path +
                          " was not logged; vex --check lists them all.");
  } else if (told.size() > kLoggedNotes) {
    expectedLog.push_back(std::to_string(told.size() - kLoggedNotes) +
                          " more notes about " + path +
                          " were not logged; vex --check lists them all.");
  }
  VEX_FUZZ_CHECK(logged == expectedLog, file);
  return 0;
}
