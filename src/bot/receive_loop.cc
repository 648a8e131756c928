/*
 * Runs one connection from its first input until it fails, the login fails or a stop is requested.
 * Each turn waits for input, handles the complete lines, then flushes output and does the idle
 * work. The result is 0 in every case, so it does not tell why the session ended.
 */
#include <string>

#include "bot/chat_client.h"
#include "core/line_framer.h"

namespace vex {

namespace {

// Bounds the wait on a silent connection, so the queue, login timeout and signals still get their
// turn.
constexpr int kWaitSeconds = 1;

}  // namespace

int ChatClient::RunSession() {
  if (!connection_.IsOpen()) return 0;
  LineFramer& lines = connection_.lines();
  for (;;) {
    const int ready =
        platform_.WaitForInput(connection_.socket(), kWaitSeconds);
    if (ready < 0) {
      Log("select() returned %d", ready);
      return 0;
    }
    if (ready > 0) {
      const long received = connection_.Receive();
      if (received <= 0) {
        Log("recv() returned %d", static_cast<int>(received));
        return 0;
      }
      while (char* line = lines.NextLine()) {
        // Lines that begin with a digit are events; others matter only until the login is
        // confirmed, and are ignored afterwards.
        if (line[0] >= '0' && line[0] <= '9') {
          DispatchEvent(line);
        } else if (!loginWatch_.confirmed()) {
          std::string refusal;
          if (!loginWatch_.NoteLine(line, &refusal)) {
            Problem("%s", refusal.c_str());
            return 0;
          }
        }
      }
      if (lines.DropOverlong()) {
        LogLimited(
            LogKind::kLongLine,
            "Dropped an over-long line from the server (more than %zu bytes "
            "without a line end).",
            LineFramer::kBufferSize - 1);
      }
    }
    FlushQueue();
    OnIdle();
    std::string timedOut;
    if (loginWatch_.TimedOut(platform_.MonotonicSeconds(), lines.Unfinished(),
                             &timedOut)) {
      Problem("%s", timedOut.c_str());
      return 0;
    }
    KeepHome();
    if (ServiceSignals()) return 0;
  }
}

}  // namespace vex
