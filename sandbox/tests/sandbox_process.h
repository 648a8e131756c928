#ifndef VEX_SANDBOX_TESTS_SANDBOX_PROCESS_H_
#define VEX_SANDBOX_TESTS_SANDBOX_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "socket.h"

namespace sandbox::testing {

using std::chrono::milliseconds;

// A scratch directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& contents) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// The real vex-sandbox program as a child process, standard input from
// /dev/null, standard output and error in files of the scratch directory.
// The destructor kills it if it still runs.
class SandboxProcess {
 public:
  SandboxProcess(const TempDir& dir, const std::vector<std::string>& arguments);
  ~SandboxProcess();
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  // The exit status, or -1 when the process neither exited nor was killed
  // by a signal within the limit (it is then killed).
  int Wait(milliseconds limit);
  // SIGTERM, then Wait.
  int Stop(milliseconds limit = milliseconds(10000));

  std::string Stdout() const { return ReadFile(stdout_path_); }
  std::string Stderr() const { return ReadFile(stderr_path_); }

 private:
  pid_t pid_ = -1;
  std::string stdout_path_;
  std::string stderr_path_;
};

// A line client with a deadline on every wait.
class TestClient {
 public:
  // Connects to port 6112 of the address, retrying while the server starts.
  // A positive receive buffer is set before connecting.
  bool Connect(const std::string& address, int receive_buffer = 0,
               milliseconds limit = milliseconds(10000));
  bool SendRaw(std::string_view bytes);
  // The next line without its CR LF; none at end of stream or time-out.
  std::optional<std::string> ReadLine(milliseconds limit = milliseconds(10000));
  // Reads lines until one equals `line`; false at end of stream or time-out.
  // Every line read is appended to `seen` when given.
  bool WaitForLine(const std::string& line,
                   std::vector<std::string>* seen = nullptr,
                   milliseconds limit = milliseconds(10000));
  // True when the server closes the connection within the limit.
  bool WaitForClose(milliseconds limit = milliseconds(10000));
  void Close() { fd_.Reset(); }

 private:
  Fd fd_;
  std::string buffer_;
  bool eof_ = false;
};

}  // namespace sandbox::testing

#endif  // VEX_SANDBOX_TESTS_SANDBOX_PROCESS_H_
