#include "platform/posix_platform.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace vex {

namespace {

// A peer that stops reading must not hang the bot for ever: a line that
// cannot be written within this time ends the connection.
constexpr int kSendTimeoutSeconds = 30;

// The server never speaks to an idle client and never drops one, so only
// TCP itself can tell a dead link: probe after a minute of silence, every
// 20 seconds, and give up after 5 unanswered probes (160 seconds in all).
// Unacknowledged data gives up after the same time.
constexpr int kKeepAliveIdleSeconds = 60;
constexpr int kKeepAliveIntervalSeconds = 20;
constexpr int kKeepAliveProbes = 5;
constexpr unsigned kUnacknowledgedMilliseconds =
    1000u *
    (kKeepAliveIdleSeconds + kKeepAliveIntervalSeconds * kKeepAliveProbes);

// How long a stop may wait for the bot to take it. The bot looks after
// every wait, so it takes a stop at once, unless it is busy with something
// that does not look (a name lookup, loading a large user list, start-up):
// then the signal ends the process as if it were not caught.
constexpr long kStopGraceNanoseconds = 500'000'000;

// Set by the signal handlers, taken by TakeSignals. Lock-free atomics are
// safe to touch in a handler.
std::atomic<bool> hangUpCaught{false};
std::atomic<bool> stopCaught{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The stop signal that nobody has taken yet, 0 when there is none.
std::atomic<int> untakenStop{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Fires SIGALRM once the grace of an untaken stop is over.
timer_t stopTimer;
bool haveStopTimer = false;

void SetStopTimer(long nanoseconds) {
  if (!haveStopTimer) return;
  itimerspec when{};
  when.it_value.tv_nsec = nanoseconds;
  timer_settime(stopTimer, 0, &when, nullptr);
}

extern "C" void NoteSignal(int number) {
  if (number == SIGHUP) {
    hangUpCaught.store(true);
    return;
  }
  stopCaught.store(true);
  int none = 0;
  if (untakenStop.compare_exchange_strong(none, number)) {
    SetStopTimer(kStopGraceNanoseconds);
  }
}

// The grace is over: the stop signal again, with its default action.
extern "C" void EndUntakenStop(int) {
  const int number = untakenStop.load();
  if (number == 0) return;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
  raise(number);
}

bool SignalWaiting() { return hangUpCaught.load() || stopCaught.load(); }

}  // namespace

void PosixPlatform::CatchSignals() {
  // The timer first: a stop may come as soon as its handler is in place.
  struct sigaction expiry {};
  expiry.sa_handler = EndUntakenStop;
  sigemptyset(&expiry.sa_mask);
  sigaction(SIGALRM, &expiry, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  haveStopTimer = timer_create(CLOCK_MONOTONIC, &event, &stopTimer) == 0;

  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait that a signal interrupts returns, so the main
  // loop looks at the signal at once.
  action.sa_flags = 0;
  for (int number : {SIGHUP, SIGTERM, SIGINT}) {
    sigaction(number, &action, nullptr);
  }
}

Platform::Signals PosixPlatform::TakeSignals() {
  Signals taken;
  taken.hangUp = hangUpCaught.exchange(false);
  taken.stop = stopCaught.exchange(false);
  if (taken.stop) {
    // The bot is on its way out by itself.
    SetStopTimer(0);
    untakenStop.store(0);
  }
  return taken;
}

int PosixPlatform::StartSocketLibrary(uint16_t requested, uint16_t* granted) {
  // Sockets need no start-up here; grant what was asked for.
  *granted = requested;
  return 0;
}

void PosixPlatform::CleanupSocketLibrary() {}

uint32_t PosixPlatform::DottedAddress(const std::string& text) {
  return inet_addr(text.c_str());
}

bool PosixPlatform::LookupHost(const std::string& host, uint32_t* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (result != 0 || found == nullptr) {
    failureReason_ = result == EAI_SYSTEM ? std::strerror(errno)
                     : result != 0        ? gai_strerror(result)
                                          : "no address";
    return false;
  }
  bool ok = false;
  for (addrinfo* each = found; each != nullptr; each = each->ai_next) {
    if (each->ai_family == AF_INET && each->ai_addr != nullptr) {
      *address =
          reinterpret_cast<const sockaddr_in*>(each->ai_addr)->sin_addr.s_addr;
      ok = true;
      break;
    }
  }
  freeaddrinfo(found);
  if (!ok) failureReason_ = "no IPv4 address";
  return ok;
}

int PosixPlatform::OpenSocket() {
  int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (sock < 0) {
    failureReason_ = std::strerror(errno);
    return -1;
  }
  timeval timeout{};
  timeout.tv_sec = kSendTimeoutSeconds;
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const int on = 1;
  setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(sock, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleSeconds,
             sizeof kKeepAliveIdleSeconds);
  setsockopt(sock, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalSeconds,
             sizeof kKeepAliveIntervalSeconds);
  setsockopt(sock, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes,
             sizeof kKeepAliveProbes);
  setsockopt(sock, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUnacknowledgedMilliseconds,
             sizeof kUnacknowledgedMilliseconds);
  return sock;
}

int PosixPlatform::ConnectSocket(int sock, uint32_t address, uint16_t port) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = address;
  if (connect(sock, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) ==
      0) {
    return 0;
  }
  if (errno != EINTR) {
    failureReason_ = std::strerror(errno);
    return -1;
  }
  // An interrupted connect goes on in the background; wait for its outcome
  // rather than starting it again, a second at a time, so that a request to
  // stop is not held up by a server that does not answer.
  pollfd watched{};
  watched.fd = sock;
  watched.events = POLLOUT;
  int ready;
  do {
    ready = poll(&watched, 1, 1000);
  } while ((ready == 0 || (ready < 0 && errno == EINTR)) && !stopCaught.load());
  if (ready <= 0) {
    failureReason_ = "given up: the bot is stopping";
    return -1;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (ready <= 0 ||
      getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
      error != 0) {
    failureReason_ = std::strerror(error != 0 ? error : errno);
    return -1;
  }
  return 0;
}

bool PosixPlatform::SendAll(int sock, const char* data, size_t length) {
  size_t sent = 0;
  while (sent < length) {
    ssize_t n = send(sock, data + sent, length - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A timed-out or failed write may have left part of a line on the
    // stream; nothing sane can follow it, so end the connection.
    shutdown(sock, SHUT_RDWR);
    return false;
  }
  return true;
}

int PosixPlatform::WaitForInput(int sock, int seconds) {
  pollfd watched{};
  watched.fd = sock;
  watched.events = POLLIN;
  int result = poll(&watched, 1, seconds * 1000);
  if (result < 0 && errno == EINTR) return 0;
  return result;
}

long PosixPlatform::Receive(int sock, char* buffer, size_t capacity) {
  ssize_t n;
  do {
    n = recv(sock, buffer, capacity, 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

void PosixPlatform::CloseSocket(int sock) { close(sock); }

void PosixPlatform::ReleaseFreeMemory() { malloc_trim(0); }

bool PosixPlatform::RunsAsRoot() { return geteuid() == 0; }

bool PosixPlatform::MayWriteIn(const std::string& directory) {
  // Making a file takes write and search rights on the directory.
  return access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0;
}

void PosixPlatform::SleepSeconds(int seconds) {
  // A second at a time: a signal that lands just before a step begins, and
  // so does not interrupt it, is seen when the step ends.
  for (int left = seconds; left > 0 && !SignalWaiting(); --left) {
    timespec rest{};
    rest.tv_sec = 1;
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
      if (SignalWaiting()) return;
    }
  }
}

int64_t PosixPlatform::MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec);
}

int64_t PosixPlatform::WallSeconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

std::tm PosixPlatform::LocalTime(int64_t wallSeconds) {
  std::time_t when = static_cast<std::time_t>(wallSeconds);
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

}  // namespace vex
