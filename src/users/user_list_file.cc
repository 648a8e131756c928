#include "users/user_list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/format.h"
#include "core/text.h"

namespace vex {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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

// The next word of a line: words end at a space, CR or LF.
bool NextWord(const char*& cursor, std::string* word) {
  auto isSeparator = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
  while (*cursor != '\0' && isSeparator(*cursor)) ++cursor;
  if (*cursor == '\0') return false;
  const char* start = cursor;
  while (*cursor != '\0' && !isSeparator(*cursor)) ++cursor;
  word->assign(start, static_cast<size_t>(cursor - start));
  if (*cursor != '\0') ++cursor;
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

int LoadUserList(UserList& list, const std::string& path,
                 std::vector<std::string>* skipped, std::string* failure) {
  File file(std::fopen(path.c_str(), "r"));
  if (!file) {
    if (failure) *failure = Reason("cannot open", path);
    return 0;
  }
  // Lines are read in pieces of at most 254 characters; the rest of a
  // longer line is read as a line of its own.
  char line[255];
  int number = 0;
  while (std::fgets(line, sizeof line, file.get()) != nullptr) {
    ++number;
    if (line[0] == ';' || line[0] == '/') continue;
    const char* cursor = line;
    std::string pattern;
    std::string levelWord;
    if (!NextWord(cursor, &pattern)) continue;
    if (!NextWord(cursor, &levelWord)) continue;
    if (pattern.size() > kMaxNameLength) {
      // Cut short, the pattern could match names the whole one never did.
      if (skipped) {
        skipped->push_back(
            Format("%s line %d: pattern longer than %zu characters skipped.",
                   path.c_str(), number, kMaxNameLength));
      }
      continue;
    }
    list.Add(pattern, 0, AtoiLike(levelWord.c_str()));
  }
  // A file that opens but cannot be read (a directory, an I/O error) must
  // not pass for a short list.
  if (std::ferror(file.get())) {
    if (failure) *failure = Reason("cannot read", path);
    return 0;
  }
  return 1;
}

int SaveUserList(const UserList& list, const std::string& path,
                 std::string* failure) {
  const std::string contents = Contents(list, path);
  // One fixed name: a save that a crash interrupted leaves its temporary
  // file behind, and the next save removes it instead of adding another.
  // O_EXCL after the unlink never writes through a planted link.
  const std::string temporary = path + ".tmp";
  ::unlink(temporary.c_str());
  Descriptor fd(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) {
    if (failure) *failure = Reason("cannot create", temporary);
    return 0;
  }
  auto fail = [&](const char* what) {
    if (failure) *failure = Reason(what, temporary);
    ::unlink(temporary.c_str());
    return 0;
  };
  ::fchmod(fd.get(), ModeFor(path));
  size_t written = 0;
  while (written < contents.size()) {
    ssize_t n = ::write(fd.get(), contents.data() + written,
                        contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // a write that takes nothing sets no errno
    if (n <= 0) return fail("cannot write");
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail("cannot sync");
  if (fd.Close() != 0) return fail("cannot close");
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    if (failure) {
      *failure = Format("cannot rename %s to %s: %s", temporary.c_str(),
                        path.c_str(), std::strerror(errno));
    }
    ::unlink(temporary.c_str());
    return 0;
  }
  // The rename itself must reach the disk before we call the list saved.
  Descriptor directory(
      ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return 1;
}

}  // namespace vex
