#ifndef VEX_CORE_CONNECTION_H_
#define VEX_CORE_CONNECTION_H_

#include <cstdint>
#include <string>
#include <utility>

#include "core/line_framer.h"

namespace vex {

class Platform;

// The TCP connection to the chat server: where it goes (the server from the
// configuration, the fixed port), the socket while one is open, when it was
// made, why the last attempt failed, and the lines of what came in
// (LineFramer). Keep-alive probes are the platform's. It waits for nothing:
// the receive loop waits for input and then lets it receive.
class Connection {
 public:
  static constexpr uint16_t kPort = 6112;

  // `platform` must outlive the connection; an open socket is closed with
  // it.
  explicit Connection(Platform& platform) : platform_(platform) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A host name or a dotted IPv4 address; only digits and dots skip the
  // name lookup (an empty name too).
  void SetServer(std::string server) { server_ = std::move(server); }
  const std::string& server() const { return server_; }
  uint16_t port() const { return kPort; }

  // Resolves the server, opens a socket and connects it; on success the
  // line buffer starts empty. False, with the address and the reason in
  // failure(), when any step fails; no socket stays open then.
  bool Open();
  bool IsOpen() const { return sock_ != -1; }
  int socket() const { return sock_; }
  // When the last connection was made, in monotonic seconds.
  int64_t connectedAt() const { return connectedAt_; }
  const std::string& failure() const { return failure_; }
  // The attempts that failed since the last connection was made, and the
  // number that had failed before it was.
  int failuresInARow() const { return failuresInARow_; }
  int failuresBeforeOpen() const { return failuresBeforeOpen_; }
  // Closes the socket if one is open.
  void Close();

  // Puts the bytes on the socket, if one is open. A failed write is
  // noticed by the receive loop, which the platform wakes by shutting the
  // connection down.
  void Send(const std::string& bytes);
  // Receives what is ready into the line buffer: the platform's count, 0 at
  // the end of the stream, below 0 on failure.
  long Receive();
  LineFramer& lines() { return lines_; }

 private:
  // Open's work, without the counting.
  bool Attempt();

  Platform& platform_;
  std::string server_;
  int sock_ = -1;
  int64_t connectedAt_ = 0;
  std::string failure_;
  int failuresInARow_ = 0;
  int failuresBeforeOpen_ = 0;
  LineFramer lines_;
};

}  // namespace vex

#endif  // VEX_CORE_CONNECTION_H_
