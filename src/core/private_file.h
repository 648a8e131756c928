#ifndef VEX_CORE_PRIVATE_FILE_H_
#define VEX_CORE_PRIVATE_FILE_H_

namespace vex {

// Opens `path` with `flags` (O_WRONLY | O_APPEND, O_RDWR, ...), creating it
// when it is missing. A file made here gets mode 0600 whatever the umask,
// since the bot's files quote what users said and hold its pid; a file
// that exists keeps the mode its owner gave it. The descriptor, or -1 with
// errno set.
int OpenPrivateFile(const char* path, int flags);

}  // namespace vex

#endif  // VEX_CORE_PRIVATE_FILE_H_
