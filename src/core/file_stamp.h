#ifndef VEX_CORE_FILE_STAMP_H_
#define VEX_CORE_FILE_STAMP_H_

#include <cstdint>
#include <string>

namespace vex {

// What tells one version of a file from another without reading it: the
// file itself (device and inode, which an atomic replacement changes), its
// size and its time of last change to the nanosecond. An editor that
// writes in place changes the size or the time; one that replaces the file
// changes the inode.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;  // -1: no such file
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;

  // The stamp of the file at `path` now (size -1 when there is none).
  static FileStamp Of(const std::string& path);

  bool operator==(const FileStamp&) const = default;
};

}  // namespace vex

#endif  // VEX_CORE_FILE_STAMP_H_
