#include "core/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/format.h"
#include "core/private_file.h"

namespace vex {

namespace {

// The pid the file holds, or 0 when it holds none.
long PidIn(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  return std::strtol(text, nullptr, 10);
}

}  // namespace

InstanceLock::~InstanceLock() { Release(); }

void InstanceLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

InstanceLock::Outcome InstanceLock::Acquire(const std::string& path, long pid,
                                            std::string* problem) {
  Release();
  // Created for the owner alone, like the log.
  int fd = OpenPrivateFile(path.c_str(), O_RDWR);
  const bool writable = fd >= 0;
  // Why the file could not be made: the read-only open below fails for a
  // file that is not there, which says nothing about a read-only mount.
  const int createError = errno;
  // A lock file that this user may not write (another user's, or on a
  // read-only mount) can still be locked and read.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno == ENOENT ? createError : errno;
    *problem =
        Format("%s: cannot create: %s", path.c_str(), std::strerror(error));
    return Outcome::kUnlockable;
  }
  // flock, not fcntl: its lock belongs to this open file, so even a second
  // bot object in the same process is turned away.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    const long holder = PidIn(fd);
    ::close(fd);
    if (error != EWOULDBLOCK) {
      *problem =
          Format("%s: cannot lock: %s", path.c_str(), std::strerror(error));
      return Outcome::kUnlockable;
    }
    *problem =
        holder > 0
            ? Format("%s: another vex (pid %ld) is running in this directory",
                     path.c_str(), holder)
            : Format("%s: another vex is running in this directory",
                     path.c_str());
    return Outcome::kTaken;
  }
  fd_ = fd;
  // The lock holds even when the pid cannot be written; only a second
  // bot's message then lacks it.
  if (writable && ::ftruncate(fd, 0) == 0) {
    const std::string text = Format("%ld\n", pid);
    (void)!::pwrite(fd, text.data(), text.size(), 0);
  }
  return Outcome::kHeld;
}

}  // namespace vex
