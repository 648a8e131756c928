#ifndef VEX_USERS_USER_LIST_FILE_H_
#define VEX_USERS_USER_LIST_FILE_H_

#include <cstddef>
#include <string>

#include "core/input_file.h"
#include "users/user_list.h"

namespace vex {

// The largest user list file that is read: some four million entries of
// the usual length. A larger file is the wrong file (a log, a device).
inline constexpr size_t kUserListFileLimit = size_t{64} << 20;

// Adds the entries of a user list file ("pattern level" lines, the words
// apart by spaces or tabs; ';' or '/' comments) to `list`; entries already
// listed stay as they are. Returns 1 when the file was read, 0 when it
// cannot be opened or read, is no regular file or is larger than
// kUserListFileLimit (with the reason in `failure`). Every line that is
// skipped (no level, a level that is no whole number, a pattern longer
// than a name may be, a pattern listed already) or read in pieces is told
// to `note`, when there is one, with its line number.
int LoadUserList(UserList& list, const std::string& path, const NoteSink& note,
                 std::string* failure);

// Replaces the file with the list, oldest entry first, so that loading it
// rebuilds the same list (a pattern that begins with ';' or '/' is written
// after a blank so that it does not read as a comment). The file is
// replaced atomically: a crash leaves the old or the new contents, never a
// mix, and at most one temporary file, "<path>.tmp", which the next save
// removes. Returns 1 when saved, 0 with the whole story in `failure` and
// the system's bare reason ("Permission denied") in `reason`.
int SaveUserList(const UserList& list, const std::string& path,
                 std::string* failure, std::string* reason = nullptr);

}  // namespace vex

#endif  // VEX_USERS_USER_LIST_FILE_H_
