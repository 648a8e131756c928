#include <array>
#include <cstring>

#include "bot/chat_client.h"

namespace vex {

namespace {

constexpr int kReceiveBufferSize = 2048;
constexpr int kWaitSeconds = 1;

}  // namespace

int ChatClient::RunSession() {
  if (sock == -1) return 0;
  std::array<char, kReceiveBufferSize> buffer;
  int start = 0;
  int pending = 0;
  // Set while the rest of a line too long for the buffer is thrown away.
  bool discarding = false;
  for (;;) {
    const int ready = platform.WaitForInput(sock, kWaitSeconds);
    if (ready < 0) {
      Log("select() returned %d", ready);
      return 0;
    }
    if (ready > 0) {
      int room = kReceiveBufferSize - start - pending;
      if (room == 0) {
        std::memmove(buffer.data(), buffer.data() + start,
                     static_cast<size_t>(pending));
        start = 0;
        room = kReceiveBufferSize - pending;
      }
      const long received = platform.Receive(
          sock, buffer.data() + start + pending, static_cast<size_t>(room));
      if (received <= 0) {
        Log("recv() returned %d", static_cast<int>(received));
        return 0;
      }
      pending += static_cast<int>(received);
      if (discarding) {
        const void* end = std::memchr(buffer.data() + start, '\n',
                                      static_cast<size_t>(pending));
        if (end == nullptr) {
          start = 0;
          pending = 0;
        } else {
          const int dropped = static_cast<int>(static_cast<const char*>(end) -
                                               (buffer.data() + start)) +
                              1;
          start += dropped;
          pending -= dropped;
          discarding = false;
        }
      }
      while (pending > 0) {
        char* line = buffer.data() + start;
        char* end = static_cast<char*>(
            std::memchr(line, '\n', static_cast<size_t>(pending)));
        if (end == nullptr) break;
        const int length = static_cast<int>(end - line) + 1;
        *end = '\0';
        start += length;
        pending -= length;
        if (line[0] >= '0' && line[0] <= '9') {
          DispatchEvent(line);
        } else if (!loginConfirmed && !NoteLoginLine(line)) {
          return 0;
        }
      }
      if (pending == kReceiveBufferSize) {
        // No line of the server's is this long; keep the connection and
        // skip to the next line end.
        LogLimited(
            LogKind::kLongLine,
            "Dropped an over-long line from the server (more than %d bytes "
            "without a line end).",
            kReceiveBufferSize - 1);
        discarding = true;
        pending = 0;
      }
      if (pending == 0) start = 0;
    }
    FlushQueue();
    OnIdle();
    if (LoginTimedOut(std::string_view(buffer.data() + start,
                                       static_cast<size_t>(pending)))) {
      return 0;
    }
    KeepHome();
    if (ServiceSignals()) return 0;
  }
}

}  // namespace vex
