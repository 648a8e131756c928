#ifndef VEX_SANDBOX_SERVER_H_
#define VEX_SANDBOX_SERVER_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "gateway.h"
#include "line_framer.h"
#include "script_runner.h"
#include "socket.h"
#include "status.h"
#include "transcript.h"

namespace sandbox {

struct ServerConfig {
  std::string address = "127.0.0.1";
  int port = 6112;
  bool console = false;  // read console commands from standard input
  bool verbose = false;  // raw lines to standard error
  // Unsent output a client may pile up before it is dropped.
  size_t output_cap = 64 * 1024;
  // SO_SNDBUF of each connection; 0 keeps the system's default.
  int send_buffer = 0;
  // How long a client cut off for flooding has to read what it was sent.
  Millis close_grace_ms = 2 * 1000;
  size_t max_connections = 256;
};

// The network side: one thread, one poll loop, non-blocking sockets. It
// owns the connections and feeds their lines to the gateway, carries the
// gateway's lines back, plays the script and reads the console. Nothing but
// the loop's wait ever blocks; a client that does not read is dropped when
// its unsent output passes the cap.
class Server {
 public:
  Server(ServerConfig config, Gateway gateway,
         std::optional<ScriptRunner> script, Transcript* transcript);

  Status Listen();
  // Runs until the script ends, the console quits, or SIGINT or SIGTERM
  // arrives. Returns the exit status: 1 when a script failed or did not
  // finish, else 0.
  int Run();

 private:
  struct Connection {
    Fd fd;
    std::string peer;
    LineFramer framer;
    std::string output;
    bool greeted = false;  // its first byte has come
    bool closing = false;  // cut off: flush, then close
    Millis close_by = 0;
    bool dead = false;  // to be closed and forgotten
  };

  bool ShouldStop() const;
  int ExitStatus() const;
  int PollTimeout(Millis now) const;
  void Accept();
  void ReadConsole();
  void ReadClient(ClientId id, Connection& connection, Millis now);
  void CheckClosing(Millis now);
  void Settle(Millis now);
  void Pump(Millis now);
  void FlushAll(Millis now);
  void Flush(ClientId id, Connection& connection);
  bool ReapDead();
  void Log(const std::string& line) const;
  std::string Who(ClientId id) const;

  ServerConfig config_;
  Gateway gateway_;
  std::optional<ScriptRunner> script_;
  Transcript* transcript_;
  std::optional<Console> console_;
  LineFramer console_framer_;
  bool console_open_ = false;

  Fd listener_;
  std::map<ClientId, Connection> connections_;
  int stop_signal_ = 0;
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_SERVER_H_
