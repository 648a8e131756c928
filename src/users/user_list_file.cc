#include "users/user_list_file.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/input_file.h"
#include "core/line_pieces.h"
#include "core/replaced_file.h"
#include "core/text.h"

namespace vex {

namespace {

// Words are separated by spaces and tabs; CR and LF end a word too.
bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next word of a line.
// A word's length for "%.*s".
int Length(std::string_view word) { return static_cast<int>(word.size()); }

bool NextWord(const char*& cursor, std::string_view* word) {
  while (*cursor != '\0' && IsSeparator(*cursor)) ++cursor;
  if (*cursor == '\0') return false;
  const char* start = cursor;
  while (*cursor != '\0' && !IsSeparator(*cursor)) ++cursor;
  *word = std::string_view(start, static_cast<size_t>(cursor - start));
  return true;
}

// Why a user list file could not be loaded, in the words the bot has
// always used for a missing or unreadable one.
std::string Failure(const InputFile& file, const std::string& path) {
  switch (file.outcome()) {
    case InputFile::Outcome::kCannotOpen:
      return Format("cannot open %s: %s", path.c_str(),
                    std::strerror(file.error()));
    case InputFile::Outcome::kCannotRead:
      return Format("cannot read %s: %s", path.c_str(),
                    std::strerror(file.error()));
    default:
      return Format("%s: %s", path.c_str(), file.Problem().c_str());
  }
}

std::string Contents(const UserList& list, const std::string& path) {
  std::string contents = ";\r\n";
  contents += Format("; %s ~ User Access list.\r\n", path.c_str());
  contents += ";\r\n";
  const auto& entries = list.Entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    // A line that begins with ';' or '/' is a comment: a blank in front
    // keeps such a pattern an entry when the file is loaded again.
    const bool looksLikeComment =
        !it->name.empty() && (it->name[0] == ';' || it->name[0] == '/');
    contents += Format("%s%s %d\r\n", looksLikeComment ? " " : "",
                       it->name.c_str(), it->level);
  }
  return contents;
}

}  // namespace

int LoadUserList(UserList& list, const std::string& path, const NoteSink& note,
                 std::string* failure) {
  InputFile file;
  auto failed = [&] {
    if (failure) *failure = Failure(file, path);
    return 0;
  };
  if (!file.Open(path, kUserListFileLimit)) return failed();
  auto tell = [&](const std::string& message) {
    if (note) note(message);
  };
  // The line that gave each pattern of this file, kept in a list; made
  // into a map only once a pattern comes again, which most files never do.
  std::vector<std::pair<const UserEntry*, int>> lines;
  std::unordered_map<const UserEntry*, int> lineOf;
  auto firstLineOf = [&](const UserEntry* entry) {
    if (lineOf.size() < lines.size()) {
      for (size_t i = lineOf.size(); i < lines.size(); ++i) {
        lineOf.emplace(lines[i]);
      }
    }
    const auto found = lineOf.find(entry);
    return found == lineOf.end() ? 0 : found->second;
  };
  // Lines are read in pieces of at most 254 characters; the rest of a
  // longer line is read as a line of its own.
  constexpr size_t kLongestPiece = 254;
  std::string piece;
  bool cut = false;
  int number = 0;
  while (file.ReadPiece(kLongestPiece, &piece, &cut)) {
    ++number;
    // The reading stops at a NUL byte, as it always has.
    const char* line = PieceText(piece, number);
    if (cut) tell(CutLineNote(path.c_str(), number, kLongestPiece));
    if (line[0] == ';' || line[0] == '/') continue;
    const char* cursor = line;
    // Views into the piece read; a word holds no NUL.
    std::string_view pattern;
    std::string_view levelWord;
    if (!NextWord(cursor, &pattern)) continue;
    if (!NextWord(cursor, &levelWord)) {
      tell(Format("Skipped %s line %d: \"%.*s\" has no level.", path.c_str(),
                  number, Length(pattern), pattern.data()));
      continue;
    }
    int32_t level = 0;
    // Read as 0, a mistyped level would shitlist the very user it names.
    if (!ParseWholeNumber(levelWord, &level)) {
      tell(
          Format("Skipped %s line %d: the level \"%.*s\" of \"%.*s\" is not "
                 "a whole number.",
                 path.c_str(), number, Length(levelWord), levelWord.data(),
                 Length(pattern), pattern.data()));
      continue;
    }
    if (pattern.size() > kMaxNameLength) {
      // Cut short, the pattern could match names the whole one never did.
      tell(
          Format("Skipped %s line %d: the pattern is longer than %zu "
                 "characters.",
                 path.c_str(), number, kMaxNameLength));
      continue;
    }
    if (const UserEntry* listed = list.Find(pattern)) {
      if (const int first = firstLineOf(listed)) {
        tell(Format(
            "Skipped %s line %d: \"%.*s\" is listed on line %d "
            "already, which counts.",
            path.c_str(), number, Length(pattern), pattern.data(), first));
      } else {
        tell(Format("Skipped %s line %d: \"%.*s\" is listed already.",
                    path.c_str(), number, Length(pattern), pattern.data()));
      }
      continue;
    }
    // A new entry goes to the head of the list.
    if (list.Add(pattern, 0, level)) {
      lines.emplace_back(&list.Entries().front(), number);
    }
  }
  // A file that opens but cannot be read (a directory, an I/O error), or
  // that grew past the limit while it was read, must not pass for a short
  // list.
  if (file.outcome() != InputFile::Outcome::kRead) return failed();
  return 1;
}

int SaveUserList(const UserList& list, const std::string& path,
                 std::string* failure, std::string* reason) {
  return ReplaceFileContents(path, Contents(list, path), true, failure, reason);
}

}  // namespace vex
