/*
 * Plays the chat server in-process and runs the programs under test as child processes, so tests
 * can drive both ends and inspect what passed between them. On the server side a background thread
 * appends incoming bytes to per-connection buffers under one mutex and signals a condition
 * variable; the waiting methods re-examine those buffers until a condition holds or time runs out.
 * On the process side, both wrapper classes share the same spawn, wait and kill helpers, and their
 * output is read back from files in a scratch directory. A scratch directory must exist before a
 * child can start, and starting again first kills the previous child.
 */
#include "e2e/e2e_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#ifndef VEX_BINARY
#error "VEX_BINARY must name the vex executable under test"
#endif

namespace vex::e2e {

namespace {

// Reads errno, so it must be called before any cleanup such as close, which may overwrite the
// value.
std::string ErrnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Complete lines (each with its LF) of a byte stream, in order.
std::vector<std::string_view> CompleteLines(std::string_view bytes) {
  // The views point into `bytes`, so the caller must keep that buffer alive and unchanged while
  // using them. A tail without its LF is left out: "a\r\nb\r\nc" gives "a\r\n" and "b\r\n", and
  // "c" counts only once its own LF has arrived.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t end = bytes.find('\n'); end != std::string_view::npos;
       end = bytes.find('\n', start)) {
    lines.push_back(bytes.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

size_t CountLinesStartingWith(std::string_view bytes, std::string_view prefix) {
  size_t count = 0;
  for (std::string_view line : CompleteLines(bytes)) {
    if (line.starts_with(prefix)) ++count;
  }
  return count;
}

// A file that is missing or cannot be opened reads as an empty string, which lets callers poll for
// a file that the child has not created yet.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace

// ---------------------------------------------------------------------------
// ScriptedServer

ScriptedServer::ScriptedServer(std::string address)
    : address_(std::move(address)) {
  // Each early return leaves listenFd_ at -1 and the thread unstarted, so listening() reports the
  // failure and the destructor closes just what was opened.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kServerPort);
  if (inet_pton(AF_INET, address_.c_str(), &local.sin_addr) != 1) {
    error_ = "not an IPv4 address: " + address_;
    return;
  }
  if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
    error_ = ErrnoText("pipe2");
    return;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error_ = ErrnoText("socket");
    return;
  }
  // Lets the address be bound again while connections of an earlier run still linger in TIME_WAIT.
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    error_ = ErrnoText(("bind " + address_ + ":6112").c_str());
    close(fd);
    return;
  }
  if (listen(fd, 8) != 0) {
    error_ = ErrnoText("listen");
    close(fd);
    return;
  }
  // The descriptor is published only after listen succeeded, and the thread starts last because
  // Serve uses it and the wake pipe without further checks.
  listenFd_ = fd;
  thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  if (thread_.joinable()) {
    {
      // The thread has to be joined before any descriptor is closed, since it may be polling or
      // reading them. The byte in the pipe ends a poll in progress at once; the flag also stops
      // the loop at its next turn.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    char wake = 0;
    (void)!write(wakeFds_[1], &wake, 1);
    thread_.join();
  }
  for (auto& connection : connections_) {
    if (connection->fd >= 0) close(connection->fd);
  }
  if (listenFd_ >= 0) close(listenFd_);
  for (int fd : wakeFds_) {
    if (fd >= 0) close(fd);
  }
}

void ScriptedServer::Serve() {
  for (;;) {
    // Connection fds are closed only on this thread, so the numbers polled
    // here stay valid until the next turn.
    std::vector<pollfd> watched = {{wakeFds_[0], POLLIN, 0},
                                   {listenFd_, POLLIN, 0}};
    // Runs parallel to `watched` from its third entry on: polled[i] belongs to watched[i + 2],
    // after the wake pipe and the listening socket. With two open connections, `watched` has four
    // entries and polled[1] goes with watched[3]. The raw pointers survive growth of connections_
    // because the vector holds unique_ptrs and no entry is removed.
    std::vector<Connection*> polled;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      for (auto& connection : connections_) {
        if (connection->fd >= 0) {
          watched.push_back({connection->fd, POLLIN, 0});
          polled.push_back(connection.get());
        }
      }
    }
    // The lock is not held here, so the test thread can send and inspect while this one sleeps.
    // The 100 ms limit makes the loop look at stopping_ again even if nothing arrives.
    if (poll(watched.data(), watched.size(), 100) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[0].revents != 0) return;
    if (watched[1].revents & POLLIN) {
      int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->acceptedAt = Clock::now();
        // Filled in before it is published under the lock, so a waiter never sees a connection
        // without its descriptor or time. It is not in this turn's `polled` and gets read from the
        // next turn on.
        std::lock_guard lock(mutex_);
        connections_.push_back(std::move(connection));
        changed_.notify_all();
      }
    }
    for (size_t i = 0; i < polled.size(); ++i) {
      // Any event counts, not just POLLIN: a hang-up or error must also reach recv, which then
      // reports the end of the connection.
      if (watched[i + 2].revents == 0) continue;
      char buffer[4096];
      ssize_t n = recv(watched[i + 2].fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard lock(mutex_);
      if (n > 0) {
        polled[i]->received.append(buffer, static_cast<size_t>(n));
      } else {
        // End of input (0) and errors such as a reset (-1) are treated alike. The descriptor is
        // closed and set to -1 under one lock, so SendLines and Close cannot use a number the
        // system has since given to something else. The entry and its received bytes stay, which
        // keeps the connection indexes stable.
        close(polled[i]->fd);
        polled[i]->fd = -1;
        polled[i]->closed = true;
      }
      changed_.notify_all();
    }
  }
}

// `condition` runs with mutex_ held, so it must read connections_ directly; calling a method that
// locks, such as Received, would lock the same mutex twice. It is checked before the first wait
// and once more at the timeout, and that last result is returned.
bool ScriptedServer::WaitUntil(Clock::duration timeout, auto condition) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, condition);
}

size_t ScriptedServer::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

bool ScriptedServer::WaitForConnections(size_t count,
                                        Clock::duration timeout) const {
  return WaitUntil(timeout, [&] { return connections_.size() >= count; });
}

// An index that does not exist makes at() throw std::out_of_range, unlike the other accessors,
// which return an empty or false result.
Clock::time_point ScriptedServer::AcceptedAt(size_t index) const {
  std::lock_guard lock(mutex_);
  return connections_.at(index)->acceptedAt;
}

// Returns a copy made under the lock, because the serving thread may reallocate the buffer at any
// time afterwards.
std::string ScriptedServer::Received(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < connections_.size() ? connections_[index]->received : "";
}

// Searches the whole buffer on each change, so text that arrived split over several reads is still
// found. It may match in the middle of a line or in one that is not yet complete.
bool ScriptedServer::WaitForText(size_t index, std::string_view text,
                                 Clock::duration timeout) const {
  return WaitUntil(timeout, [&] {
    return index < connections_.size() &&
           connections_[index]->received.find(text) != std::string::npos;
  });
}

bool ScriptedServer::ConfirmLogin(size_t index, std::string_view name,
                                  Clock::duration timeout) {
  // Two CR LFs mean that both the name and the password have arrived. The second search starts at
  // first + 2, past the first pair: in "Robo\r\npw\r\n" the pairs are at 4 and 8. What the lines
  // contain is not checked.
  const bool loggedIn = WaitUntil(timeout, [&] {
    if (index >= connections_.size()) return false;
    const std::string& received = connections_[index]->received;
    const size_t first = received.find("\r\n");
    return first != std::string::npos &&
           received.find("\r\n", first + 2) != std::string::npos;
  });
  return loggedIn && SendLines(index, {"2010 NAME " + std::string(name)});
}

bool ScriptedServer::WaitForBytes(size_t index, size_t count,
                                  Clock::duration timeout) const {
  return WaitUntil(timeout, [&] {
    return index < connections_.size() &&
           connections_[index]->received.size() >= count;
  });
}

std::optional<std::string> ScriptedServer::WaitForLine(
    size_t index, std::string_view prefix, Clock::duration timeout) const {
  std::optional<std::string> found;
  (void)WaitUntil(timeout, [&] {
    if (index >= connections_.size()) return false;
    for (std::string_view line : CompleteLines(connections_[index]->received)) {
      if (line.starts_with(prefix)) {
        // Copied while the lock is held; the view would dangle once more input makes the buffer
        // grow.
        found = std::string(line);
        return true;
      }
    }
    return false;
  });
  return found;
}

size_t ScriptedServer::CountLines(size_t index, std::string_view prefix) const {
  return CountLinesStartingWith(Received(index), prefix);
}

bool ScriptedServer::WaitForLineCount(size_t index, std::string_view prefix,
                                      size_t count,
                                      Clock::duration timeout) const {
  return WaitUntil(timeout, [&] {
    return index < connections_.size() &&
           CountLinesStartingWith(connections_[index]->received, prefix) >=
               count;
  });
}

bool ScriptedServer::SendLines(size_t index,
                               std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (std::string_view line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  // Held for the whole send, so the serving thread cannot close the descriptor between two partial
  // writes.
  std::lock_guard lock(mutex_);
  if (index >= connections_.size() || connections_[index]->fd < 0) {
    return false;
  }
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, so the loop continues from `sent`. MSG_NOSIGNAL turns
    // a connection closed by the bot into a false result instead of a SIGPIPE that would end the
    // test program.
    ssize_t n = send(connections_[index]->fd, bytes.data() + sent,
                     bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void ScriptedServer::Close(size_t index) {
  std::lock_guard lock(mutex_);
  if (index >= connections_.size() || connections_[index]->fd < 0) return;
  // The serving thread sees the end of input and closes the descriptor; a
  // shutdown here already tells the bot that the connection is over.
  shutdown(connections_[index]->fd, SHUT_RDWR);
}

bool ScriptedServer::WaitForClosed(size_t index,
                                   Clock::duration timeout) const {
  return WaitUntil(timeout, [&] {
    return index < connections_.size() && connections_[index]->closed;
  });
}

// ---------------------------------------------------------------------------
// Child processes

namespace {

// Starts `words` (a program and its arguments; the program is looked up in
// PATH) in `dir`, standard input from /dev/null, standard output and error
// into the files "stdout" and "stderr" of `root`. The child's pid, or -1
// with the reason in `error`.
pid_t SpawnChild(std::vector<std::string> words, const std::string& dir,
                 const std::filesystem::path& root, std::string* error) {
  // Everything the child needs is prepared before fork: between fork and
  // exec it may only make async-signal-safe calls.
  const std::string out = (root / "stdout").string();
  const std::string err = (root / "stderr").string();
  // The pointers refer to the strings in `words`, which must not change from here on. exec
  // requires the closing null pointer.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    *error = ErrnoText("fork");
    return -1;
  }
  if (pid == 0) {
    // Close-on-exec: the child gets them only as its standard streams.
    int outFd =
        open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int errFd =
        open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (outFd < 0 || errFd < 0 || nullFd < 0 || chdir(dir.c_str()) != 0 ||
        dup2(nullFd, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0 ||
        dup2(errFd, STDERR_FILENO) < 0) {
      // _exit skips the exit handlers and stdio buffers inherited from the test program, which
      // would otherwise run or be flushed twice. The parent still gets a valid pid, so a failed
      // setup or exec shows up only later, as exit status 127.
      _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The child's wait status once it has ended (and `pid` is -1), or nothing
// when it still runs at the deadline. The most memory it ever held goes to
// `peakKiB` when one is given.
std::optional<int> WaitForChild(pid_t& pid, Clock::duration timeout,
                                long* peakKiB = nullptr) {
  if (pid <= 0) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    rusage usage{};
    // WNOHANG makes this a poll repeated every 20 ms. The child is checked before the deadline, so
    // even a zero timeout collects one that has already ended. wait4 is used because it also
    // delivers the resource usage.
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      // Once reaped, the number may be given to another process; -1 keeps later calls from
      // signalling or waiting for it.
      pid = -1;
      if (peakKiB != nullptr) *peakKiB = usage.ru_maxrss;
      return status;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

// Blocks until the child is reaped, so no zombie is left and the child no longer writes to its
// files when this returns. Repeated calls do nothing, as `pid` is then -1.
void KillChild(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid = -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// BotProcess

BotProcess::BotProcess() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vex_e2e.XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards. On failure
  // root_ stays empty, which Launch and the destructor take as having no directory.
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = ErrnoText("mkdtemp");
    return;
  }
  root_ = pattern;
  workDir_ = root_ / "work";
  std::filesystem::create_directory(workDir_);
}

// Delegating gives this process a root_ of its own for the captured output. The destructor removes
// root_ alone, so the borrowed directory outlives this object.
BotProcess::BotProcess(const std::filesystem::path& workDir) : BotProcess() {
  workDir_ = workDir;
}

BotProcess::~BotProcess() {
  // The child goes first, so that it cannot create files while the tree is being removed.
  Kill();
  if (!root_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

void BotProcess::WriteFile(const std::string& name,
                           std::string_view contents) const {
  // If the file could not be created, the permissions call below throws, so a bad name or
  // directory does not pass unnoticed.
  std::ofstream out(workDir_ / name, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  out.close();
  // As an owner keeps them: the configuration holds the passwords.
  std::filesystem::permissions(
      workDir_ / name,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

std::string BotProcess::ReadFile(const std::string& name) const {
  return ReadWholeFile(workDir_ / name);
}

bool BotProcess::FileExists(const std::string& name) const {
  return std::filesystem::exists(workDir_ / name);
}

bool BotProcess::Start(const std::vector<std::string>& launcher) {
  return Launch(launcher, {});
}

bool BotProcess::StartWith(const std::vector<std::string>& arguments) {
  return Launch({}, arguments);
}

bool BotProcess::Launch(const std::vector<std::string>& launcher,
                        const std::vector<std::string>& arguments) {
  if (root_.empty()) return false;
  // Also reaps a process that ended but was never waited for. Its captured output is lost when the
  // new child truncates the same files.
  Kill();
  std::vector<std::string> words = launcher;
  words.push_back(VEX_BINARY);
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The words are the launcher, then the binary, then its arguments, so a launcher receives the
  // binary as part of its own arguments.
  pid_ = SpawnChild(std::move(words), workDir_.string(), root_, &error_);
  return pid_ > 0;
}

std::optional<int> BotProcess::Run(const std::vector<std::string>& arguments,
                                   Clock::duration timeout) {
  if (!Launch({}, arguments)) return std::nullopt;
  const std::optional<int> status = WaitForExit(timeout);
  if (!status) {
    Kill();
    return std::nullopt;
  }
  // A process ended by a signal has no exit status and gives nothing, the same result as a timeout
  // or a failed start.
  if (!WIFEXITED(*status)) return std::nullopt;
  return WEXITSTATUS(*status);
}

void BotProcess::Signal(int number) const {
  // The check matters: kill with -1 would signal every process the user may reach.
  if (pid_ > 0) kill(pid_, number);
}

void BotProcess::Kill() { KillChild(pid_); }

std::optional<int> BotProcess::WaitForExit(Clock::duration timeout) {
  // Kill does not go through here, so peakKiB_ keeps its earlier value when a process is killed.
  return WaitForChild(pid_, timeout, &peakKiB_);
}

bool BotProcess::WaitForLog(std::string_view text,
                            Clock::duration timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The log is read afresh on each turn, and one that does not exist yet reads as empty. The
    // text is looked for before the deadline is checked, so there is always at least one look.
    if (Log().find(text) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

std::string BotProcess::Stdout() const {
  return ReadWholeFile(root_ / "stdout");
}

uintmax_t BotProcess::StdoutBytes() const {
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(root_ / "stdout", error);
  // A file that does not exist yet counts as 0 bytes.
  return error ? 0 : bytes;
}

std::string BotProcess::Stderr() const {
  return ReadWholeFile(root_ / "stderr");
}

// ---------------------------------------------------------------------------
// SandboxProcess

SandboxProcess::SandboxProcess() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vex_sandbox.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = ErrnoText("mkdtemp");
    return;
  }
  root_ = pattern;
}

SandboxProcess::~SandboxProcess() {
  Kill();
  if (!root_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

std::string SandboxProcess::WriteFile(const std::string& name,
                                      std::string_view contents) const {
  const std::filesystem::path path = root_ / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  // The stream is flushed and closed as it goes out of scope, so the contents are in place by the
  // time the caller has the path.
  return path.string();
}

bool SandboxProcess::Start(const std::vector<std::string>& arguments) {
  if (root_.empty()) return false;
  // Ends a previous sandbox first, since both would write to the same capture files.
  Kill();
  std::vector<std::string> words = {VEX_SANDBOX_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  pid_ = SpawnChild(std::move(words), root_.string(), root_, &error_);
  return pid_ > 0;
}

std::optional<int> SandboxProcess::WaitForExit(Clock::duration timeout) {
  return WaitForChild(pid_, timeout);
}

void SandboxProcess::Kill() { KillChild(pid_); }

std::string SandboxProcess::Stdout() const {
  return ReadWholeFile(root_ / "stdout");
}

std::string SandboxProcess::Stderr() const {
  return ReadWholeFile(root_ / "stderr");
}

std::string WithoutRootNotice(std::string report) {
  const std::string notice =
      "Running as root: run the bot itself as an ordinary user, never as "
      "root.\n";
  // Matches the notice to the letter, its line end included, so no blank line remains; a report
  // without it comes back unchanged.
  if (const size_t at = report.find(notice); at != std::string::npos) {
    report.erase(at, notice.size());
  }
  return report;
}

std::string BasicConfig(const std::string& address,
                        std::string_view extraLines) {
  std::string config =
      "; written by the end-to-end tests\n"
      "username = Robo\n"
      "password = secretpw\n"
      "server = " +
      address +
      "\n"
      "home = Main\n"
      "userlist = users.lst\n";
  // Appended as it stands, so each extra line must bring its own line end.
  config += extraLines;
  return config;
}

size_t CountOccurrences(std::string_view haystack, std::string_view text) {
  size_t count = 0;
  // Resumes behind each match, so "aa" is counted twice in "aaaa", at 0 and 2. `text` must not be
  // empty, because the search would then never advance.
  for (size_t at = haystack.find(text); at != std::string_view::npos;
       at = haystack.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

std::string Printable(std::string_view bytes) {
  std::string shown;
  // Unsigned, so that bytes from 0x80 up compare as large values and print as two hex digits; as a
  // negative char, 0xff would be widened to ffffffff.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      // Shows the escape and also breaks the line, so each received line stands on its own in a
      // failure message.
      shown += "\\n\n";
    } else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

}  // namespace vex::e2e
