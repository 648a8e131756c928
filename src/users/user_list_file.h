#ifndef VEX_USERS_USER_LIST_FILE_H_
#define VEX_USERS_USER_LIST_FILE_H_

#include <string>
#include <vector>

#include "users/user_list.h"

namespace vex {

// Adds the entries of a user list file ("pattern level" lines, the words
// apart by spaces or tabs; ';' or '/' comments) to `list`; entries already
// listed stay as they are. Returns 1 when the file was read, 0 when it
// cannot be opened or read (with the reason in `failure`). Every line that
// is skipped (no level, a level that is no whole number, a pattern longer
// than a name may be, a pattern listed already) or read in pieces is
// described in `notes`, with its line number.
int LoadUserList(UserList& list, const std::string& path,
                 std::vector<std::string>* notes, std::string* failure);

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
