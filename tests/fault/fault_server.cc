/*
 * Gives a test the server end of TCP connections without a thread: bytes are read only while the
 * test is inside a call that reads. FaultServer hands each accepted descriptor to a
 * ServerConnection, which owns it from then on. Reading goes through ReadSome, which appends to
 * one buffer that is never trimmed, so searches also see what arrived before the call. The waits
 * fix a deadline once and give each read what is left of it. Two free functions serve memory
 * checks on the bot's process.
 */
#include "fault/fault_server.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace vex::fault {

namespace {

// poll takes a negative timeout as endless, so a passed deadline becomes 0. Long waits are cut to
// 60 seconds, and callers with a later deadline loop: 90 seconds become a poll of 60000 ms and
// another for the rest.
int Milliseconds(Clock::duration duration) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
}

// The bytes waiting to be read on the TCP socket whose local end is
// `address` (as /proc/net/tcp shows sockets of this network namespace); -1
// when there is no such socket.
long UnreadBytesAt(const sockaddr_in& address) {
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "%08X:%04X", address.sin_addr.s_addr,
                ntohs(address.sin_port));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    char local[32];
    char remote[32];
    unsigned state = 0;
    unsigned long sendQueue = 0;
    unsigned long receiveQueue = 0;
    // The slot number is skipped and not counted, hence 5 fields; the width 31 leaves room for the
    // terminating zero.
    if (std::sscanf(line.c_str(), " %*d: %31s %31s %x %lx:%lx", local, remote,
                    &state, &sendQueue, &receiveQueue) == 5 &&
        std::strcmp(local, wanted) == 0) {
      return static_cast<long>(receiveQueue);
    }
  }
  return -1;
}

}  // namespace

ServerConnection::ServerConnection(int fd, Clock::time_point acceptedAt)
    : fd_(fd), acceptedAt_(acceptedAt) {}

ServerConnection::~ServerConnection() { Close(); }

bool ServerConnection::Send(std::string_view bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (fd_ < 0) return false;
    // send may take only part of the bytes, so the loop goes on from there. Without MSG_NOSIGNAL a
    // connection closed by the bot would end the test process with SIGPIPE.
    ssize_t n =
        send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

int ServerConnection::ReadSome(Clock::duration timeout) {
  if (fd_ < 0) return -1;
  pollfd watched{fd_, POLLIN, 0};
  int ready = poll(&watched, 1, Milliseconds(timeout));
  // An interrupted wait counts as nothing read, not as the end; the callers then work out the time
  // left and try again.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  char buffer[65536];
  ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  if (n < 0 && errno == EINTR) return 0;
  // 0 from recv is the bot's orderly close, treated like a reset. The descriptor stays open until
  // Close.
  if (n <= 0) return -1;
  received_.append(buffer, static_cast<size_t>(n));
  return 1;
}

bool ServerConnection::WaitUntilRead(Clock::duration timeout) {
  // The peer of this socket is the bot's end, which the table lists as that socket's local
  // address.
  sockaddr_in bot{};
  socklen_t length = sizeof bot;
  if (fd_ < 0 ||
      getpeername(fd_, reinterpret_cast<sockaddr*>(&bot), &length) != 0) {
    return false;
  }
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int unsent = 0;
    // The send queue is checked before the bot's receive queue because bytes move in that
    // direction; the other way round, bytes on their way could be missed. A socket not found gives
    // -1, which is not 0, so the wait goes on.
    if (ioctl(fd_, SIOCOUTQ, &unsent) != 0) return false;
    if (unsent == 0 && UnreadBytesAt(bot) == 0) break;
    if (Clock::now() >= deadline) return false;
    // Whatever the bot sends meanwhile is kept, so that it never blocks.
    ReadSome(std::chrono::milliseconds(10));
  }
  // The last bytes read are handled before the bot's next wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return true;
}

bool ServerConnection::ReadUntil(std::string_view text,
                                 Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  // Searches the whole buffer, so a text split over two reads is found, and one that came earlier
  // satisfies the call at once.
  while (received_.find(text) == std::string::npos) {
    const auto now = Clock::now();
    if (now >= deadline) return false;
    if (ReadSome(deadline - now) < 0) {
      return received_.find(text) != std::string::npos;
    }
  }
  return true;
}

void KeepAsanQuarantineSmall() {
  constexpr char kSmall[] = "quarantine_size_mb=1";
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string value = options != nullptr ? options : "";
  if (value.find(kSmall) != std::string::npos) return;
  // ASan separates options with colons: detect_leaks=0 becomes
  // detect_leaks=0:quarantine_size_mb=1.
  if (!value.empty()) value += ":";
  setenv("ASAN_OPTIONS", (value + kSmall).c_str(), 1);
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // stol skips the blanks and stops before the unit. A process that has exited has no such line
    // and gives -1.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

bool ServerConnection::ConfirmLogin(Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  auto loginArrived = [&] {
    const size_t first = received_.find("\r\n");
    // The second search starts behind the first CR LF: in "Robo\r\npass\r\n" the first is at 4,
    // the search goes on at 6 and finds the one at 10.
    return first != std::string::npos &&
           received_.find("\r\n", first + 2) != std::string::npos;
  };
  while (!loginArrived()) {
    const auto now = Clock::now();
    if (now >= deadline || ReadSome(deadline - now) < 0) return false;
  }
  return Send("2010 NAME Robo\r\n");
}

bool ServerConnection::BotClosedBefore(Clock::time_point deadline) {
  for (;;) {
    const auto now = Clock::now();
    // Checked before reading, so a deadline already passed gives false even if the bot has closed.
    if (now >= deadline) return false;
    if (ReadSome(deadline - now) < 0) return true;
  }
}

void ServerConnection::Close() {
  if (fd_ < 0) return;
  close(fd_);
  // Makes a second Close, such as the destructor's, do nothing; the number may by then belong to
  // another descriptor.
  fd_ = -1;
}

void ServerConnection::Reset() {
  if (fd_ < 0) return;
  linger abort{};
  abort.l_onoff = 1;
  // Lingering for zero seconds makes close drop unsent data and send RST, so it must be set before
  // Close.
  abort.l_linger = 0;
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  Close();
}

FaultServer::FaultServer(std::string address, int receiveBuffer)
    : address_(std::move(address)) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(e2e::kServerPort);
  if (inet_pton(AF_INET, address_.c_str(), &local.sin_addr) != 1) {
    error_ = "not an IPv4 address: " + address_;
    return;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = std::string("socket: ") + std::strerror(errno);
    return;
  }
  int yes = 1;
  // Lets a new server bind while old connections on the same address are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Set before listen, so that accepted connections start with it.
  if (receiveBuffer > 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      listen(fd, 8) != 0) {
    // The message is built before close, which may change errno.
    error_ = "bind/listen " + address_ + ":6112: " + std::strerror(errno);
    close(fd);
    return;
  }
  // Set only when every step worked, so listening() is false after any failure above.
  fd_ = fd;
}

FaultServer::~FaultServer() {
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<ServerConnection> FaultServer::Accept(Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  while (fd_ >= 0) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    pollfd watched{fd_, POLLIN, 0};
    // A timeout or an interruption goes back to the deadline check.
    if (poll(&watched, 1, Milliseconds(deadline - now)) <= 0) continue;
    int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // The time is that of the accept; the kernel may have completed the handshake earlier, while
    // the connection waited in the backlog.
    if (fd >= 0) return std::make_unique<ServerConnection>(fd, Clock::now());
  }
  return nullptr;
}

}  // namespace vex::fault
