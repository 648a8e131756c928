/*
 * Runs a single-threaded loop that joins client sockets, the console and an optional script to the
 * gateway. A turn waits in ppoll, accepts and reads what is ready, then calls Settle, which moves
 * the gateway's queued output to the connections, lets the script act, sends, and removes the
 * dead. While the loop runs, a failing connection is first just marked `dead`; erasing is left to
 * ReapDead, so references held by the other methods stay good. Listen has to succeed before Run.
 */
#include "server.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <utility>

#include "format.h"
#include "text.h"

namespace sandbox {

namespace {

// Set by the handler, which runs only inside the loop's wait.
volatile std::sig_atomic_t g_stop_signal = 0;

void OnStopSignal(int signal_number) { g_stop_signal = signal_number; }

Millis Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reads per client and turn, so that one busy client cannot starve the rest.
constexpr size_t kReadBudget = 64 * 1024;

// Installs the stop handlers and blocks their signals outside the wait;
// `wait_mask` is the mask to wait with. Writes to dead sockets and closed
// pipes become error returns instead of signals.
void PrepareSignals(sigset_t* wait_mask) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);

  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);

  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  // Blocking closes a gap: a signal between ShouldStop and the wait would set the flag, and the
  // loop would still go to sleep. Held back, it is delivered inside ppoll and ends the wait. Both
  // are then removed from the saved mask in case they were already blocked when the process
  // started.
  sigprocmask(SIG_BLOCK, &blocked, wait_mask);
  sigdelset(wait_mask, SIGINT);
  sigdelset(wait_mask, SIGTERM);
}

}  // namespace

Server::Server(ServerConfig config, Gateway gateway,
               std::optional<ScriptRunner> script, Transcript* transcript)
    : config_(std::move(config)),
      gateway_(std::move(gateway)),
      script_(std::move(script)),
      transcript_(transcript) {
  if (config_.console) {
    console_.emplace();
    console_open_ = true;
  }
}

Status Server::Listen() {
  return ListenTcp(config_.address, config_.port, &listener_);
}

int Server::Run() {
  sigset_t wait_mask;
  PrepareSignals(&wait_mask);

  // Steps that are due at the start run before the first wait; a script that needs no waiting is
  // finished after this call.
  Settle(Now());
  while (!ShouldStop()) {
    // Rebuilt each turn in a fixed order: listener, console if open, clients. `polled[first_client
    // + k]` belongs to `polled_ids[k]`.
    std::vector<pollfd> polled;
    std::vector<ClientId> polled_ids;
    polled.push_back({listener_.get(), POLLIN, 0});
    if (console_open_) polled.push_back({STDIN_FILENO, POLLIN, 0});
    const size_t first_client = polled.size();
    for (auto& [id, connection] : connections_) {
      short events = POLLIN;
      // Asked for only while output is waiting; an idle socket is nearly always writable and would
      // keep the loop spinning.
      if (!connection.output.empty()) events |= POLLOUT;
      polled.push_back({connection.fd.get(), events, 0});
      polled_ids.push_back(id);
    }

    const int timeout_ms = PollTimeout(Now());
    timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    const int ready =
        ::ppoll(polled.data(), polled.size(), &timeout, &wait_mask);
    if (ready < 0 && errno != EINTR) {
      Log(Format("poll failed: errno %d", errno));
      break;
    }
    stop_signal_ = g_stop_signal;
    const Millis now = Now();

    if (ready > 0) {
      if (polled[0].revents != 0) Accept();
      if (console_open_ && polled[1].revents != 0) ReadConsole();
      // Clients accepted in this turn are not in `polled` and are first read in a later one. A
      // client that became writable passes through ReadClient too; the sending is done by Settle.
      for (size_t i = first_client; i < polled.size(); ++i) {
        if (polled[i].revents == 0) continue;
        const auto it = connections_.find(polled_ids[i - first_client]);
        if (it == connections_.end()) continue;
        ReadClient(it->first, it->second, now);
      }
    }
    CheckClosing(now);
    Settle(now);
  }

  if (stop_signal_ != 0) {
    transcript_->Record(Format("stopped by signal %d", stop_signal_));
  }
  // Last lines out, as far as the clients take them without waiting.
  FlushAll(Now());
  const int status = ExitStatus();
  if (script_) {
    std::fputs(Format("vex-sandbox: script %s: %d expectation%s met, %d "
                      "failure%s\n",
                      script_->finished() ? "finished" : "interrupted",
                      script_->expectations_met(),
                      script_->expectations_met() == 1 ? "" : "s",
                      script_->failures(), script_->failures() == 1 ? "" : "s")
                   .c_str(),
               stderr);
  }
  connections_.clear();
  return status;
}

bool Server::ShouldStop() const {
  if (stop_signal_ != 0) return true;
  if (script_ && script_->finished()) return true;
  if (console_ && console_->quit()) return true;
  // The console's input ended and nothing else keeps the run going.
  if (console_ && !console_open_ && !script_) return true;
  return false;
}

int Server::ExitStatus() const {
  // Without a script there is nothing to fail. An interrupted script gives 1 even if no step had
  // failed yet.
  if (!script_) return 0;
  return script_->finished() && script_->succeeded() ? 0 : 1;
}

int Server::PollTimeout(Millis now) const {
  // At most a second, so that closing clients, whose deadlines are not counted here, are checked
  // regularly. A script deadline 300 ms ahead gives 300, one already past gives 0.
  Millis timeout = 1000;
  if (script_) {
    if (const std::optional<Millis> deadline = script_->deadline()) {
      timeout = std::min(timeout, std::max<Millis>(0, *deadline - now));
    }
  }
  return static_cast<int>(timeout);
}

void Server::Accept() {
  // Runs until accept4 fails, as one wake-up can stand for several connections; the listener must
  // be non-blocking for that.
  for (;;) {
    Fd fd(::accept4(listener_.get(), nullptr, nullptr,
                    SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd.valid()) {
      if (errno == EINTR) continue;
      return;  // EAGAIN, or an aborted connection: nothing to do
    }
    const std::string peer = PeerName(fd.get());
    if (connections_.size() >= config_.max_connections) {
      Log(Format("refused connection from %s: too many connections",
                 peer.c_str()));
      continue;
    }
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    if (config_.send_buffer > 0) {
      ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &config_.send_buffer,
                   sizeof config_.send_buffer);
    }
    const ClientId id = gateway_.Connect(peer.substr(0, peer.find(':')));
    Connection& connection = connections_[id];
    connection.fd = std::move(fd);
    connection.peer = peer;
    if (config_.verbose) Log(Format("%d connected from %s", id, peer.c_str()));
  }
}

void Server::ReadConsole() {
  char buffer[4096];
  // One read a turn, as a second could block; what is left wakes the next poll.
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    console_open_ = false;
    return;
  }
  int too_long = 0;
  for (const std::string& line : console_framer_.Feed(
           std::string_view(buffer, static_cast<size_t>(n)), &too_long)) {
    for (const std::string& reply : console_->Handle(line, gateway_)) {
      transcript_->Show(reply);
    }
  }
  if (too_long > 0) transcript_->Show("console: line too long, dropped");
}

void Server::ReadClient(ClientId id, Connection& connection, Millis now) {
  char buffer[4096];
  size_t budget = kReadBudget;
  while (budget > 0 && !connection.dead) {
    const ssize_t n = ::recv(connection.fd.get(), buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) connection.dead = true;
      return;
    }
    if (n == 0) {
      connection.dead = true;
      return;
    }
    // min() keeps the unsigned budget from wrapping: 100 left and 4096 read gives 0. Bytes still
    // unread then wake the next poll.
    budget -= std::min(budget, static_cast<size_t>(n));
    if (connection.closing) continue;  // cut off: what it says is ignored
    std::string bytes(buffer, static_cast<size_t>(n));
    if (!connection.greeted) {
      // The first byte tells a line client; nothing else is served here.
      if (bytes.front() != '\x03') {
        if (config_.verbose) {
          Log(Format("%d: first byte is not 0x03; closed", id));
        }
        connection.dead = true;
        return;
      }
      connection.greeted = true;
      gateway_.LineClient(id);
    }
    // 0x03 and 0x04 mean nothing anywhere in the stream.
    bytes.erase(
        std::remove_if(bytes.begin(), bytes.end(),
                       [](char c) { return c == '\x03' || c == '\x04'; }),
        bytes.end());
    int too_long = 0;
    const std::vector<std::string> lines =
        connection.framer.Feed(bytes, &too_long);
    for (const std::string& line : lines) {
      if (config_.verbose) {
        // Asked before Receive and for each line anew, since a line may change what the gateway
        // waits for next.
        Log(Format("<- %s: %s", Who(id).c_str(),
                   gateway_.AwaitsPassword(id) ? "(password not shown)"
                                               : Escaped(line).c_str()));
      }
      gateway_.Receive(id, line, now);
    }
    for (int i = 0; i < too_long; ++i) {
      if (config_.verbose) {
        Log(Format("<- %s: (line too long)", Who(id).c_str()));
      }
      gateway_.LineTooLong(id);
    }
  }
}

void Server::CheckClosing(Millis now) {
  for (auto& [id, connection] : connections_) {
    if (connection.closing && now >= connection.close_by)
      connection.dead = true;
  }
}

void Server::Settle(Millis now) {
  // Repeats until nothing moves: the script's actions can produce output for Pump, and a
  // disconnect can produce lines for others. Pump goes first so that the script sees this turn's
  // lines before its deadline is judged.
  for (;;) {
    Pump(now);
    if (script_) {
      script_->Advance(now, gateway_);
      // Pumps again before sending, so the script can react to what it has just caused, at the
      // same `now`.
      if (gateway_.HasOutput()) continue;
    }
    FlushAll(now);
    if (!ReapDead()) return;
  }
}

void Server::Pump(Millis now) {
  // Deliveries come before closures, so a last message queued along with a closure is in the
  // output when the grace time starts.
  for (Delivery& delivery : gateway_.TakeDeliveries()) {
    const auto it = connections_.find(delivery.to);
    if (it == connections_.end() || it->second.dead) continue;
    Connection& connection = it->second;
    if (config_.verbose) {
      Log(Format("-> %s: %s", Who(delivery.to).c_str(),
                 Escaped(delivery.bytes).c_str()));
    }
    // Reaching the cap is allowed, passing it is not: with a cap of 65536, 65000 waiting and 600
    // more make 65600, and the client is dropped with all its unsent output.
    if (connection.output.size() + delivery.bytes.size() > config_.output_cap) {
      transcript_->Record(Format("dropped %s: it does not read what it is sent",
                                 Who(delivery.to).c_str()));
      connection.output.clear();
      connection.dead = true;
      continue;
    }
    connection.output += delivery.bytes;
  }
  for (ClientId id : gateway_.TakeClosures()) {
    const auto it = connections_.find(id);
    if (it == connections_.end()) continue;
    it->second.closing = true;
    it->second.close_by = now + config_.close_grace_ms;
  }
  for (const std::string& line : gateway_.TakeTranscript()) {
    transcript_->Record(line);
  }
  for (const Heard& heard : gateway_.TakeHeard()) {
    if (script_) script_->Hear(heard);
  }
  for (const Heard& told : gateway_.TakeTold()) {
    if (script_) script_->Tell(told);
  }
}

void Server::FlushAll(Millis now) {
  for (auto& [id, connection] : connections_) {
    if (connection.dead) continue;
    Flush(id, connection);
    // A closing client goes as soon as its output is out, or at `close_by` if it does not read.
    if (connection.closing &&
        (connection.output.empty() || now >= connection.close_by)) {
      connection.dead = true;
    }
  }
}

void Server::Flush(ClientId id, Connection& connection) {
  size_t sent = 0;
  while (sent < connection.output.size()) {
    const ssize_t n =
        ::send(connection.fd.get(), connection.output.data() + sent,
               connection.output.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full send buffer is no error: the rest stays in `output`, and Run asks for POLLOUT in
      // the next turn.
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        if (config_.verbose) Log(Format("%d: send failed", id));
        connection.dead = true;
      }
      break;
    }
    sent += static_cast<size_t>(n);
  }
  connection.output.erase(0, sent);
}

bool Server::ReapDead() {
  // Collected first because erasing inside a loop over `connections_` would invalidate its
  // iterator.
  std::vector<ClientId> dead;
  for (const auto& [id, connection] : connections_) {
    if (connection.dead) dead.push_back(id);
  }
  for (ClientId id : dead) {
    if (config_.verbose) Log(Format("%s disconnected", Who(id).c_str()));
    connections_.erase(id);
    // Comes after the erase, so anything the gateway still queues for this id is discarded by
    // Pump.
    gateway_.Disconnect(id);
  }
  return !dead.empty();
}

void Server::Log(const std::string& line) const {
  std::fputs(("vex-sandbox: " + line + "\n").c_str(), stderr);
}

std::string Server::Who(ClientId id) const {
  // Gives "7" while the gateway has no name for client 7, and "7 Ann" once it has.
  const std::string name = gateway_.NameOf(id);
  return name.empty() ? Format("%d", id) : Format("%d %s", id, name.c_str());
}

}  // namespace sandbox
