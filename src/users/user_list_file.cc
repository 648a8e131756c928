#include "users/user_list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/input_file.h"
#include "core/line_pieces.h"
#include "core/text.h"

namespace vex {

namespace {

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the result.
  int Close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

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

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Reason(const char* what, const std::string& path) {
  return Format("%s %s: %s", what, path.c_str(), std::strerror(errno));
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

// Fills in why a save failed: the whole story and the system's reason.
int SaveFailed(std::string story, std::string* failure, std::string* reason,
               int error) {
  if (failure) *failure = std::move(story);
  if (reason) *reason = std::strerror(error);
  return 0;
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

// The mode a new file gets: what the old file had, else the usual mode
// under the process's umask.
mode_t ModeFor(const std::string& path) {
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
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
  const std::string contents = Contents(list, path);
  // One fixed name: a save that a crash interrupted leaves its temporary
  // file behind, and the next save removes it instead of adding another.
  // O_EXCL after the unlink never writes through a planted link.
  const std::string temporary = path + ".tmp";
  ::unlink(temporary.c_str());
  Descriptor fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    const int error = errno;
    return SaveFailed(Reason("cannot create", temporary), failure, reason,
                      error);
  }
  auto fail = [&](const char* what) {
    const int error = errno;
    std::string story = Reason(what, temporary);
    ::unlink(temporary.c_str());
    return SaveFailed(std::move(story), failure, reason, error);
  };
  ::fchmod(fd.get(), ModeFor(path));
  size_t written = 0;
  while (written < contents.size()) {
    ssize_t n =
        ::write(fd.get(), contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // a write that takes nothing sets no errno
    if (n <= 0) return fail("cannot write");
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail("cannot sync");
  if (fd.Close() != 0) return fail("cannot close");
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::string story = Format("cannot rename %s to %s: %s", temporary.c_str(),
                               path.c_str(), std::strerror(error));
    ::unlink(temporary.c_str());
    return SaveFailed(std::move(story), failure, reason, error);
  }
  // The rename itself must reach the disk before we call the list saved.
  Descriptor directory(
      ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return 1;
}

}  // namespace vex
