#ifndef VEX_CORE_REPLACED_FILE_H_
#define VEX_CORE_REPLACED_FILE_H_

#include <string>
#include <string_view>

namespace vex {

// Replaces the file at `path` with `contents` atomically: a crash leaves
// the old or the new contents, never a mix, and at most one temporary
// file, "<path>.tmp", which the next save removes. The new file keeps the
// old one's mode (a new one gets 0666 less the umask). With `keepPrevious`
// the file replaced becomes "<path>.bak", put in place the same way.
// Returns 1 when saved, 0 with the whole story in `failure` and the
// system's bare reason ("Permission denied") in `reason`.
int ReplaceFileContents(const std::string& path, std::string_view contents,
                        bool keepPrevious, std::string* failure,
                        std::string* reason = nullptr);

}  // namespace vex

#endif  // VEX_CORE_REPLACED_FILE_H_
