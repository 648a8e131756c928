// User list file contents through LoadUserList, compared with a model of the
// file's rules (pieces of at most 254 bytes ending at LF, a UTF-8
// byte-order mark before the first line passed over, ';' and '/' comments,
// words apart by spaces and tabs and cut at CR and LF, levels that are
// whole numbers, patterns over 127 characters skipped, the first line of a
// name counting, newest entry first, and one note with its line number for
// every line skipped or read in pieces), then a save and a reload that must
// give back the same list, with no temporary file left behind.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "users/user_list_file.h"

namespace {

using Entries = std::vector<std::pair<std::string, int32_t>>;

Entries EntriesOf(const vex::UserList& list) {
  Entries entries;
  for (const vex::UserEntry& entry : list.Entries()) {
    entries.emplace_back(entry.name, entry.level);
  }
  return entries;
}

bool SameName(std::string_view a, std::string_view b) {
  return vex::EqualFoldingAscii(a, b);
}

struct Model {
  Entries newestFirst;
  std::vector<std::string> notes;
};

// An optional sign and decimal digits within 32 bits.
bool WholeNumber(std::string_view word, int32_t* level) {
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
    word.remove_prefix(1);
  }
  if (word.empty() ||
      word.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  while (word.size() > 1 && word[0] == '0') word.remove_prefix(1);
  if (word.size() > 11) return false;
  const long long magnitude = std::stoll(std::string(word));
  const long long value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *level = static_cast<int32_t>(value);
  return true;
}

Model Expected(std::string_view file, const std::string& path) {
  Model model;
  std::vector<std::pair<std::string, int>> lines;  // name, line, oldest first
  size_t at = 0;
  int number = 0;
  while (at < file.size()) {
    size_t length = std::min<size_t>(254, file.size() - at);
    const size_t lineFeed = file.find('\n', at);
    if (lineFeed != std::string_view::npos) {
      length = std::min(length, lineFeed - at + 1);
    }
    std::string_view line = file.substr(at, length);
    at += length;
    ++number;
    if (length == 254 && line.back() != '\n' && at < file.size()) {
      model.notes.push_back(vex::Format(
          "Changed %s line %d: longer than 254 characters; the rest is read "
          "as line %d.",
          path.c_str(), number, number + 1));
    }
    line = line.substr(0, line.find('\0'));
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (!line.empty() && (line[0] == ';' || line[0] == '/')) continue;
    std::vector<std::string_view> words;
    size_t i = 0;
    while (words.size() < 2) {
      i = line.find_first_not_of(" \t\r\n", i);
      if (i == std::string_view::npos) break;
      const size_t end =
          std::min(line.find_first_of(" \t\r\n", i), line.size());
      words.push_back(line.substr(i, end - i));
      i = end;
    }
    if (words.empty()) continue;
    const std::string pattern(words[0]);
    if (words.size() < 2) {
      model.notes.push_back(
          vex::Format("Skipped %s line %d: \"%s\" has no "
                      "level.",
                      path.c_str(), number, pattern.c_str()));
      continue;
    }
    const std::string levelWord(words[1]);
    int32_t level = 0;
    if (!WholeNumber(levelWord, &level)) {
      model.notes.push_back(vex::Format(
          "Skipped %s line %d: the level \"%s\" of \"%s\" is "
          "not a whole number.",
          path.c_str(), number, levelWord.c_str(), pattern.c_str()));
      continue;
    }
    if (pattern.size() > 127) {
      model.notes.push_back(
          vex::Format("Skipped %s line %d: the pattern is longer than 127 "
                      "characters.",
                      path.c_str(), number));
      continue;
    }
    int first = 0;
    for (const auto& [name, line] : lines) {
      if (SameName(name, pattern)) first = line;
    }
    if (first != 0) {
      model.notes.push_back(
          vex::Format("Skipped %s line %d: \"%s\" is listed on line %d "
                      "already, which counts.",
                      path.c_str(), number, pattern.c_str(), first));
      continue;
    }
    lines.emplace_back(pattern, number);
    model.newestFirst.insert(model.newestFirst.begin(), {pattern, level});
  }
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::fuzz;
  const std::string path = ScratchDir() + "/users.lst";
  const std::string savedPath = ScratchDir() + "/saved.lst";
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  WriteScratchFile(path, file);

  vex::testing::FakePlatform platform;
  vex::UserList loaded(platform);
  std::string failure;
  std::vector<std::string> notes;
  VEX_FUZZ_CHECK(
      vex::LoadUserList(
          loaded, path, [&](const std::string& note) { notes.push_back(note); },
          &failure) == 1,
      failure);
  const Model expected = Expected(file, path);
  VEX_FUZZ_CHECK(EntriesOf(loaded) == expected.newestFirst, file);
  VEX_FUZZ_CHECK(notes == expected.notes, file);

  VEX_FUZZ_CHECK(vex::SaveUserList(loaded, savedPath, &failure) == 1, failure);
  vex::UserList reloaded(platform);
  VEX_FUZZ_CHECK(vex::LoadUserList(reloaded, savedPath, nullptr, &failure) == 1,
                 failure);
  VEX_FUZZ_CHECK(EntriesOf(reloaded) == EntriesOf(loaded), file);
  VEX_FUZZ_CHECK(::access((savedPath + ".tmp").c_str(), F_OK) != 0, savedPath);
  std::remove(savedPath.c_str());
  return 0;
}
