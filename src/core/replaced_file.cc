#include "core/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/format.h"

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

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Reason(const char* what, const std::string& path) {
  return Format("%s %s: %s", what, path.c_str(), std::strerror(errno));
}

// Fills in why a save failed: the whole story and the system's reason.
int SaveFailed(std::string story, std::string* failure, std::string* reason,
               int error) {
  if (failure) *failure = std::move(story);
  if (reason) *reason = std::strerror(error);
  return 0;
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

// Makes "<path>.bak" the file about to be replaced, for an owner who
// needs a line back: a second name for the same file, put in place by a
// rename so that a crash leaves the old copy or the new one. A save goes on
// without it; there is nothing to keep before the first save.
void KeepPrevious(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  const std::string backup = path + ".bak";
  const std::string temporary = backup + ".tmp";
  ::unlink(temporary.c_str());
  if (::link(path.c_str(), temporary.c_str()) != 0) return;
  // When the backup is already this file (a save that a crash cut short
  // after its backup), the rename leaves both names; the second must go.
  ::rename(temporary.c_str(), backup.c_str());
  ::unlink(temporary.c_str());
}

}  // namespace

int ReplaceFileContents(const std::string& path, std::string_view contents,
                        bool keepPrevious, std::string* failure,
                        std::string* reason) {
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
  if (keepPrevious) KeepPrevious(path);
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
