#include "core/file_stamp.h"

#include <sys/stat.h>

namespace vex {

FileStamp FileStamp::Of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FileStamp{};
  // The change time moves with every write and cannot be set back by a
  // program that restores the modification time.
  return FileStamp{static_cast<uint64_t>(info.st_dev),
                   static_cast<uint64_t>(info.st_ino),
                   static_cast<int64_t>(info.st_size),
                   static_cast<int64_t>(info.st_ctim.tv_sec),
                   static_cast<int64_t>(info.st_ctim.tv_nsec)};
}

}  // namespace vex
