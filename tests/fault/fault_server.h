#ifndef VEX_TESTS_FAULT_FAULT_SERVER_H_
#define VEX_TESTS_FAULT_FAULT_SERVER_H_

// A misbehaving chat server for the fault-injection tests. Unlike the
// end-to-end tests' ScriptedServer it has no thread of its own: the test
// drives every connection step by step, so that it can stop reading, reset a
// connection or dribble bytes exactly when it wants to.

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "e2e/e2e_support.h"

namespace vex::fault {

using e2e::Clock;

// ASan keeps up to 256 MB of freed memory in quarantine on purpose; with a
// small one a memory check sees leaks, not the quarantine. Bots started
// afterwards inherit this; a bot built without ASan ignores it.
void KeepAsanQuarantineSmall();

// The resident size of a process in kB, from /proc; -1 when unknown.
long ResidentKb(pid_t pid);

// One accepted connection.
class ServerConnection {
 public:
  ServerConnection(int fd, Clock::time_point acceptedAt);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  Clock::time_point acceptedAt() const { return acceptedAt_; }
  // Everything read from the bot so far.
  const std::string& received() const { return received_; }

  // Writes all of `bytes`, blocking while the bot does not read; false when
  // the connection is gone.
  bool Send(std::string_view bytes);
  // Reads until `text` has arrived; false when the time runs out or the bot
  // closes the connection first.
  [[nodiscard]] bool ReadUntil(std::string_view text, Clock::duration timeout);
  // Reads until the bot's login line (account name and password, each with
  // CR LF) has arrived, and confirms it with "2010 NAME Robo".
  [[nodiscard]] bool ConfirmLogin(Clock::duration timeout);
  // Waits until the bot has read everything sent to it (nothing waits in
  // this end's send queue nor in the bot's receive queue), then a moment
  // for it to handle the last of it; false when the time runs out. Needs
  // both ends on this machine, in the test's network namespace.
  [[nodiscard]] bool WaitUntilRead(Clock::duration timeout);
  // Reads (and keeps) whatever comes until `deadline`; true when the bot
  // closed the connection before it.
  [[nodiscard]] bool BotClosedBefore(Clock::time_point deadline);
  // Ends the connection with FIN, or with RST when unread bytes remain.
  void Close();
  // Ends the connection with RST.
  void Reset();

 private:
  // One read of at most what is there after waiting up to `timeout`: 1 when
  // bytes came, 0 when none did, -1 when the connection ended.
  int ReadSome(Clock::duration timeout);

  int fd_;
  Clock::time_point acceptedAt_;
  std::string received_;
};

// Listens on address:6112.
class FaultServer {
 public:
  // `receiveBuffer` > 0 asks for a small kernel receive buffer on every
  // connection, for a server that stops reading.
  explicit FaultServer(std::string address, int receiveBuffer = 0);
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  bool listening() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

  // The next connection, or null when none comes in time.
  std::unique_ptr<ServerConnection> Accept(Clock::duration timeout);

 private:
  std::string address_;
  std::string error_;
  int fd_ = -1;
};

}  // namespace vex::fault

#endif  // VEX_TESTS_FAULT_FAULT_SERVER_H_
