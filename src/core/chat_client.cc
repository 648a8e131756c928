#include "core/chat_client.h"

#include <string>

#include "core/format.h"
#include "core/text.h"

namespace vex {

namespace {

constexpr int kAttemptsPerSeries = 10;
constexpr int kRetryPauseSeconds = 5;
// A connection shorter than this is treated like a failed attempt, so that
// a server that accepts and closes at once cannot drive a tight loop.
constexpr int64_t kShortestHealthyConnection = 5;

bool IsDottedAddress(const std::string& server) {
  for (char c : server) {
    if (!(c >= '0' && c <= '9') && c != '.') return false;
  }
  return true;
}

}  // namespace

ChatClient::ChatClient(Platform& platform)
    : platform(platform), roster(platform) {}

ChatClient::~ChatClient() {
  CloseLog();
  outputQueue.Clear();
  roster.Clear();
  if (sock != -1) platform.CloseSocket(sock);
}

int ChatClient::Connect() {
  outputQueue.Clear();
  uint32_t address = 0;
  if (IsDottedAddress(server)) {
    address = platform.DottedAddress(server);
  } else if (!platform.LookupHost(server, &address)) {
    return 0;
  }
  sock = platform.OpenSocket();
  if (sock == -1) return 0;
  if (platform.ConnectSocket(sock, address, port) == 0) {
    connectedAt = platform.MonotonicSeconds();
    return 1;
  }
  platform.CloseSocket(sock);
  sock = -1;
  return 0;
}

int ChatClient::Logon() {
  std::string line =
      Format("%c%c%s\r\n%s\r\n", 3, 4, userName.c_str(), password.c_str());
  // The log entry ends after the user name: the password never reaches it.
  QueueOrSend(std::move(line), 2 + userName.size());
  return 1;
}

void ChatClient::Disconnect() {
  if (sock != -1) {
    platform.CloseSocket(sock);
    sock = -1;
  }
}

int ChatClient::ConnectAndJoin() {
  Log("Attempting to connect...");
  for (int attempt = 0; attempt < kAttemptsPerSeries; ++attempt) {
    if (Connect()) {
      Logon();
      Send("/join %s\r\n", homeChannel.c_str());
      return 1;
    }
    Log("Connect() failed.");
    SleepSeconds(kRetryPauseSeconds);
  }
  return 0;
}

void ChatClient::SleepSeconds(int seconds) { platform.SleepSeconds(seconds); }

void ChatClient::SetHomeChannel(std::string_view channelName) {
  homeChannel = CutTo(channelName, kMaxNameLength);
}

void ChatClient::RunConnectionCycle() {
  ConnectAndJoin();
  const bool connected = sock != -1;
  RunSession();
  Disconnect();
  if (connected &&
      platform.MonotonicSeconds() - connectedAt < kShortestHealthyConnection) {
    SleepSeconds(kRetryPauseSeconds);
  }
}

}  // namespace vex
