#include "bench/end_to_end.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "bench/event_mix.h"
#include "core/format.h"

namespace vex::bench {

namespace {

// Where the fake server listens: no test uses this address (see
// tests/e2e/e2e_support.h).
constexpr char kAddress[] = "127.0.0.200";
constexpr int kPort = 6112;
// The same channel as the replay's: a thousand users, the same mix.
constexpr size_t kUsers = 1000;
constexpr size_t kMixLines = 8192;
constexpr uint32_t kNamesSeed = 1532;
constexpr uint32_t kMixSeed = 48;
// Longer than anything here should take: it only turns a hang into a
// failure.
constexpr int kTimeoutMs = 30000;

// A descriptor, closed at the end of its scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::string Errno(const char* what) {
  return Format("%s: %s", what, std::strerror(errno));
}

sockaddr_in AddressOf(const std::string& address) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(kPort);
  ::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
  return socketAddress;
}

int Listen(const std::string& address, std::string* failure) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *failure = Errno("socket");
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  const sockaddr_in socketAddress = AddressOf(address);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&socketAddress),
             sizeof socketAddress) != 0 ||
      ::listen(fd, 4) != 0) {
    *failure = Errno(("listening on " + address + ":6112").c_str());
    ::close(fd);
    return -1;
  }
  return fd;
}

int Accept(int listenFd, std::string* failure) {
  pollfd waiting{listenFd, POLLIN, 0};
  if (::poll(&waiting, 1, kTimeoutMs) != 1) {
    *failure = "no connection came";
    return -1;
  }
  const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) *failure = Errno("accept");
  return fd;
}

// Reads from `fd` until `received` holds `lines` complete lines.
bool ReadLines(int fd, size_t lines, std::string* received,
               std::string* failure) {
  while (static_cast<size_t>(
             std::count(received->begin(), received->end(), '\n')) < lines) {
    pollfd waiting{fd, POLLIN, 0};
    char buffer[512];
    if (::poll(&waiting, 1, kTimeoutMs) != 1) {
      *failure = "the bot did not log in";
      return false;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      *failure = "the bot hung up before it logged in";
      return false;
    }
    received->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Sends `bytes`, reading and dropping what comes back meanwhile, closes the
// sending side and waits until the peer has hung up: then it has read them
// all.
bool Stream(int fd, std::string_view bytes, std::string* failure) {
  size_t sent = 0;
  char sink[4096];
  for (;;) {
    pollfd ready{
        fd, static_cast<short>(POLLIN | (sent < bytes.size() ? POLLOUT : 0)),
        0};
    if (::poll(&ready, 1, kTimeoutMs) != 1) {
      *failure = "the stream stalled";
      return false;
    }
    if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = ::read(fd, sink, sizeof sink);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) {
        if (sent == bytes.size()) return true;
        *failure = "the peer hung up before it had every line";
        return false;
      }
      if (n < 0 && errno != EINTR && errno != EAGAIN) {
        *failure = Errno("read");
        return false;
      }
    }
    if (sent < bytes.size() && (ready.revents & POLLOUT) != 0) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<size_t>(n);
        if (sent == bytes.size()) ::shutdown(fd, SHUT_WR);
      } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        *failure = Errno("send");
        return false;
      }
    }
  }
}

double CpuSeconds(const rusage& usage) {
  auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) +
           static_cast<double>(time.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Stops the child and reaps it: its CPU time, or a negative one when it
// ended abnormally.
double Reap(pid_t pid, bool stop) {
  if (stop) ::kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return CpuSeconds(usage);
}

// The splitter's side: reads the server's bytes as the bot's receive loop
// does, a wait for input and then at most 2,048 bytes at a time, and cuts
// them into lines, looking at none of them. Exits 0 when it saw `lines`
// lines.
[[noreturn]] void SplitLines(const std::string& address, size_t lines) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in socketAddress = AddressOf(address);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress),
                          sizeof socketAddress) != 0) {
    ::_exit(2);
  }
  char buffer[2048];
  size_t pending = 0;
  size_t seen = 0;
  for (;;) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, kTimeoutMs) != 1) ::_exit(3);
    const ssize_t n = ::recv(fd, buffer + pending, sizeof buffer - pending, 0);
    if (n <= 0) break;
    pending += static_cast<size_t>(n);
    const char* p = buffer;
    while (const void* lineEnd = std::memchr(p, '\n', buffer + pending - p)) {
      ++seen;
      p = static_cast<const char*>(lineEnd) + 1;
    }
    // The start of the next line, kept for the next read.
    pending = static_cast<size_t>(buffer + pending - p);
    std::memmove(buffer, p, pending);
  }
  ::close(fd);
  ::_exit(seen == lines ? 0 : 1);
}

// A scratch directory with the bot's files, removed at the end.
class BotDirectory {
 public:
  explicit BotDirectory(const std::string& address) {
    char path[] = "/tmp/vex-end-to-end-XXXXXX";
    if (::mkdtemp(path) == nullptr) return;
    path_ = path;
    std::ofstream(path_ / "Vex.cfg")
        << "username = " << kBotName
        << "\npassword = bench\nserver = " << address
        << "\nhome = Main\nuserlist = VexU.lst\naccesspassword = bench-too\n"
           "opflags = 0x0b\n";
    std::ofstream(path_ / "VexU.lst") << "Owner 100\n*.troll 0\nAdmin? 75\n";
  }
  ~BotDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  BotDirectory(const BotDirectory&) = delete;
  BotDirectory& operator=(const BotDirectory&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One run of the bot: its CPU time, or a negative one with the reason.
double RunBot(const std::string& bot, const std::string& address,
              const std::string& bytes, std::string* failure) {
  // The bot runs in its own directory.
  const std::string program = std::filesystem::absolute(bot).string();
  BotDirectory directory(address);
  if (!directory.ok()) {
    *failure = Errno("mkdtemp");
    return -1;
  }
  Descriptor listener(Listen(address, failure));
  if (listener.get() < 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) {
    *failure = Errno("fork");
    return -1;
  }
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(directory.path().c_str()) != 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool streamed = false;
  {
    Descriptor connection(Accept(listener.get(), failure));
    std::string login;
    // The account name and the password, each a line of its own.
    streamed = connection.get() >= 0 &&
               ReadLines(connection.get(), 2, &login, failure) &&
               Stream(connection.get(), bytes, failure);
  }
  // No reconnection: the bot is stopped while it waits to try again.
  listener.Reset();
  const double seconds = Reap(pid, true);
  if (!streamed) return -1;
  if (seconds < 0) *failure = "the bot did not stop cleanly";
  return seconds;
}

// One run of the splitter: its CPU time, or a negative one with the reason.
double RunSplitter(const std::string& address, const std::string& bytes,
                   size_t lines, std::string* failure) {
  Descriptor listener(Listen(address, failure));
  if (listener.get() < 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) {
    *failure = Errno("fork");
    return -1;
  }
  if (pid == 0) SplitLines(address, lines);
  bool streamed = false;
  {
    Descriptor connection(Accept(listener.get(), failure));
    streamed =
        connection.get() >= 0 && Stream(connection.get(), bytes, failure);
  }
  const double seconds = Reap(pid, !streamed);
  if (!streamed) return -1;
  if (seconds < 0) *failure = "the splitter did not see every line";
  return seconds;
}

// What the server sends: the confirmation of the login, the channel with
// the bot and the users in it, then the mix `passes` times.
std::string ServerBytes(size_t passes, size_t* lines) {
  const std::vector<std::string> users = MakeUserNames(kUsers, kNamesSeed);
  const EventMix mix = MakeEventMix(users, kMixLines, kMixSeed);
  std::string bytes = Format(
      "2010 NAME %s\r\n1007 CHANNEL \"Main\"\r\n"
      "1001 USER %s 0012 [CHAT]\r\n",
      kBotName, kBotName);
  for (const std::string& user : users) {
    bytes += Format("1001 USER %s 0010 [CHAT]\r\n", user.c_str());
  }
  bytes.reserve(bytes.size() + passes * mix.bytes.size());
  for (size_t i = 0; i < passes; ++i) bytes += mix.bytes;
  *lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  return bytes;
}

}  // namespace

bool MeasureEndToEnd(const std::string& bot, const std::string& address,
                     size_t passes, int repetitions, EndToEndFigures* figures,
                     std::string* failure) {
  const std::string bytes = ServerBytes(passes, &figures->lines);
  figures->botSeconds = 0;
  figures->floorSeconds = 0;
  // Taking turns, so that whatever else the machine does falls on both.
  for (int i = 0; i < repetitions; ++i) {
    const double botSeconds = RunBot(bot, address, bytes, failure);
    if (botSeconds < 0) return false;
    const double floorSeconds =
        RunSplitter(address, bytes, figures->lines, failure);
    if (floorSeconds < 0) return false;
    if (i == 0 || botSeconds < figures->botSeconds) {
      figures->botSeconds = botSeconds;
    }
    if (i == 0 || floorSeconds < figures->floorSeconds) {
      figures->floorSeconds = floorSeconds;
    }
  }
  return true;
}

bool ReportEndToEnd(const BenchOptions& options, const std::string& bot,
                    double* ratio) {
  std::printf("\nThe bot over loopback TCP (CPU time, best of %d):",
              options.endToEndRepetitions);
  if (bot.empty()) {
    std::printf(" no bot binary given\n");
    return false;
  }
  EndToEndFigures figures;
  std::string failure;
  if (!MeasureEndToEnd(bot, kAddress, options.endToEndPasses,
                       options.endToEndRepetitions, &figures, &failure)) {
    std::printf(" failed: %s\n", failure.c_str());
    return false;
  }
  const double millions = static_cast<double>(figures.lines) / 1e6;
  // A floor too small to time gives no ratio worth the name.
  const double floor = std::max(figures.floorSeconds, 1e-6);
  *ratio = figures.botSeconds / floor;
  std::printf(
      "\n  %zu lines: the bot %.3f s per million lines, a line splitter on "
      "the same socket %.3f s, bot/splitter %.2f\n",
      figures.lines, figures.botSeconds / millions,
      figures.floorSeconds / millions, *ratio);
  return true;
}

}  // namespace vex::bench
