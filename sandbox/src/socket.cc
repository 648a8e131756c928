/*
 * Opens the listening TCP socket and converts IPv4 addresses between text and numbers. ListenTcp
 * parses the address before it creates a socket, then keeps the descriptor in a local Fd until
 * bind and listen have both succeeded, so an early return closes it and leaves the caller's
 * listener as it was. Addresses pass between these functions in host byte order and are swapped at
 * the socket structures.
 */
#include "socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "format.h"

namespace sandbox {

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far must be closed before it is overwritten, or it would leak.
    // Setting the source to -1 leaves one owner to close the new one.
    Reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void Fd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  // With -1 stored, a second Reset, such as the destructor's, does not close a number the system
  // may have reused.
  fd_ = -1;
}

Status ParseAddress(std::string_view text, unsigned* address_host_order) {
  // inet_pton needs a terminating NUL, which a string_view does not promise.
  const std::string copy =
      text == "localhost" ? "127.0.0.1" : std::string(text);
  in_addr address{};
  if (inet_pton(AF_INET, copy.c_str(), &address) != 1) {
    return Status::Error(
        Format("'%s' is not an IPv4 address such as 127.0.0.1", copy.c_str()));
  }
  *address_host_order = ntohl(address.s_addr);
  return Status::Ok();
}

bool IsLoopback(unsigned address_host_order) {
  return (address_host_order >> 24) == 127;
}

Status ListenTcp(const std::string& address, int port, Fd* listener) {
  unsigned host_order = 0;
  Status parsed = ParseAddress(address, &host_order);
  if (!parsed.ok()) return parsed;
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    return Status::Error(Format("socket: %s", std::strerror(errno)));
  }
  const int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in socket_address{};
  socket_address.sin_family = AF_INET;
  socket_address.sin_port = htons(static_cast<uint16_t>(port));
  socket_address.sin_addr.s_addr = htonl(host_order);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&socket_address),
             sizeof socket_address) != 0) {
    // The message is built before fd is destroyed, so closing the socket cannot overwrite errno
    // first.
    return Status::Error(Format("cannot listen on %s:%d: %s", address.c_str(),
                                port, std::strerror(errno)));
  }
  if (::listen(fd.get(), 64) != 0) {
    return Status::Error(Format("cannot listen on %s:%d: %s", address.c_str(),
                                port, std::strerror(errno)));
  }
  *listener = std::move(fd);
  return Status::Ok();
}

std::string PeerName(int fd) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return "unknown";
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  return Format("%s:%u", text, static_cast<unsigned>(ntohs(peer.sin_port)));
}

}  // namespace sandbox
