#ifndef VEX_CORE_INSTANCE_LOCK_H_
#define VEX_CORE_INSTANCE_LOCK_H_

#include <string>

namespace vex {

// One bot per directory: an exclusive lock on a file that holds the pid of
// the process that has it. The kernel releases the lock when the process
// ends, however it ends, so a stale file never stops a new bot.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum class Outcome {
    kHeld,        // this process holds the lock
    kTaken,       // another process holds it; `problem` names it
    kUnlockable,  // the file cannot be made; `problem` says why
  };
  // Takes the lock on `path` for `pid` without waiting.
  Outcome Acquire(const std::string& path, long pid, std::string* problem);
  // Lets the lock go now rather than at the end of the process.
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace vex

#endif  // VEX_CORE_INSTANCE_LOCK_H_
