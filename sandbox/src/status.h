#ifndef VEX_SANDBOX_STATUS_H_
#define VEX_SANDBOX_STATUS_H_

#include <string>
#include <utility>

namespace sandbox {

// The outcome of an operation that can fail in an expected way: success, or
// a message meant for the person running the sandbox.
class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::string message) {
    Status status;
    status.ok_ = false;
    status.message_ = std::move(message);
    return status;
  }

  bool ok() const { return ok_; }
  const std::string& message() const { return message_; }

 private:
  bool ok_ = true;
  std::string message_;
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_STATUS_H_
