#include "core/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace vex {

namespace {

constexpr mode_t kPrivateMode = 0600;

}  // namespace

int OpenPrivateFile(const char* path, int flags) {
  flags |= O_CLOEXEC;
  // O_EXCL tells a file made now from one that was there: only the first
  // gets its mode set.
  int fd = ::open(path, flags | O_CREAT | O_EXCL, kPrivateMode);
  if (fd >= 0) {
    // The umask may have taken bits away that the bot needs to reopen it.
    ::fchmod(fd, kPrivateMode);
    return fd;
  }
  if (errno != EEXIST) return -1;
  fd = ::open(path, flags);
  // A link to a file that is not there yet: made as a plain open makes it.
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path, flags | O_CREAT, kPrivateMode);
  }
  return fd;
}

}  // namespace vex
