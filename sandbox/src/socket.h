#ifndef VEX_SANDBOX_SOCKET_H_
#define VEX_SANDBOX_SOCKET_H_

#include <string>
#include <string_view>

#include "status.h"

namespace sandbox {

// Owns one file descriptor and closes it.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset();

 private:
  int fd_ = -1;
};

// An IPv4 address for the listener: a dotted quad, or "localhost" for
// 127.0.0.1. Fails for anything else.
Status ParseAddress(std::string_view text, unsigned* address_host_order);
// True for the addresses 127.0.0.0 to 127.255.255.255.
bool IsLoopback(unsigned address_host_order);

// A non-blocking TCP socket listening on the address and port, with
// SO_REUSEADDR so that a restart does not wait for old connections.
Status ListenTcp(const std::string& address, int port, Fd* listener);

// "a.b.c.d:port" of a connected socket's peer.
std::string PeerName(int fd);

}  // namespace sandbox

#endif  // VEX_SANDBOX_SOCKET_H_
