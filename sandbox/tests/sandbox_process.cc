/*
 * Runs the sandbox binary as a child process and talks to it over TCP, for tests that need the
 * real program. A TempDir holds the files of a test, including the child's captured output, so it
 * has to exist before the SandboxProcess that writes there. TestClient connects, sends raw bytes
 * and reads lines through a buffer that its reading methods share. Waiting methods turn their
 * limit into a steady clock deadline at the start, so retries do not extend it.
 */
#include "sandbox_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace sandbox::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Stops at zero because poll takes a negative timeout as "wait forever".
int RemainingMs(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

TempDir::TempDir() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/vex-sandbox-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  path_ = made != nullptr ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // When mkdtemp failed, path_ is the shared /tmp, which must never be removed. The error_code
  // overload keeps a failed removal from throwing out of the destructor.
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name,
                           const std::string& contents) const {
  const std::string path = File(name);
  // The stream is a temporary that closes at the end of this statement, so the contents are
  // written out before the path is handed back.
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

SandboxProcess::SandboxProcess(const TempDir& dir,
                               const std::vector<std::string>& arguments)
    : stdout_path_(dir.File("stdout.txt")),
      stderr_path_(dir.File("stderr.txt")) {
  std::vector<std::string> words{VEX_SANDBOX_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken only after words is complete, since growing the vector could move the
  // strings. words must also stay alive until posix_spawn has returned.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end of file from its input, and its output goes to files, so it cannot block
  // on a pipe that nobody empties.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawn reports failure through its return value. A pid_ of -1 means that there is no
  // child, and Wait then returns -1 at once.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) !=
      0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

SandboxProcess::~SandboxProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Returns the exit code, or 128 plus the signal number if a signal ended the child, such as 143
// for SIGTERM (15). With no child, or when the limit passes and the child has to be killed, the
// result is -1.
int SandboxProcess::Wait(milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The child is reaped now and its number may be reused, so the destructor must not signal it
      // again.
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + WTERMSIG(status);
    }
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
}

// A child that handles SIGTERM and exits by itself gives its own exit code; one that dies of the
// signal gives 143.
int SandboxProcess::Stop(milliseconds limit) {
  if (pid_ > 0) ::kill(pid_, SIGTERM);
  return Wait(limit);
}

bool TestClient::Connect(const std::string& address, int receive_buffer,
                         milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(6112);
  if (inet_pton(AF_INET, address.c_str(), &server.sin_addr) != 1) return false;
  // Retries every 20 ms because the server may not be listening yet, with a new socket for each
  // attempt. The deadline is checked after the attempt, so even a limit of zero tries once.
  for (;;) {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return false;
    // Set before connect, because TCP settles the window scaling during the handshake.
    if (receive_buffer > 0) {
      ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer,
                   sizeof receive_buffer);
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&server),
                  sizeof server) == 0) {
      fd_ = std::move(fd);
      return true;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

// send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL turns a
// closed connection into an error result where SIGPIPE would otherwise end the test program.
bool TestClient::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n =
        ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Looks in the buffer before the socket, so lines already received are still returned after the
// peer has closed or with a limit of zero. No value means a timeout or a closed connection; an
// unfinished line stays in buffer_.
std::optional<std::string> TestClient::ReadLine(milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (eof_ || !fd_.valid()) return std::nullopt;
    pollfd polled{fd_.get(), POLLIN, 0};
    const int ready = ::poll(&polled, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = ::recv(fd_.get(), chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A receive error counts as the end of the stream too. The next round finds no full line and
      // returns no value.
      eof_ = true;
      continue;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

// Lines before the match are consumed and lost unless seen is given; it receives them in order,
// the matching line included.
bool TestClient::WaitForLine(const std::string& line,
                             std::vector<std::string>* seen,
                             milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    std::optional<std::string> got =
        ReadLine(milliseconds(RemainingMs(deadline)));
    if (!got) return false;
    if (seen != nullptr) seen->push_back(*got);
    if (*got == line) return true;
  }
}

bool TestClient::WaitForClose(milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (ReadLine(milliseconds(RemainingMs(deadline)))) {
  }
  // The loop ends on a timeout as well as on a close, and eof_ tells the two apart.
  return eof_;
}

}  // namespace sandbox::testing
