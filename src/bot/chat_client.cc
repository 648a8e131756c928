#include "bot/chat_client.h"

#include <algorithm>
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
// After a refused or unconfirmed login: a minute, doubling to half an hour.
constexpr int kFirstLoginRetryPause = 60;
constexpr int kLongestLoginRetryPause = 30 * 60;

// A network-order IPv4 address as four decimal numbers.
std::string AddressText(uint32_t address) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
  return Format("%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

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
  roster.Clear();
  if (sock != -1) platform.CloseSocket(sock);
}

int ChatClient::Connect() {
  ReportDroppedLines();
  output.StartConnection();
  uint32_t address = 0;
  if (IsDottedAddress(server)) {
    address = platform.DottedAddress(server);
  } else if (!platform.LookupHost(server, &address)) {
    connectFailure = Format("Cannot find the server \"%s\": %s%s",
                            server.c_str(), platform.FailureReason().c_str(),
                            server.find(':') != std::string::npos
                                ? " (the port is always 6112: give the host "
                                  "name alone)"
                                : "");
    return 0;
  }
  sock = platform.OpenSocket();
  if (sock == -1) {
    connectFailure =
        Format("Cannot open a socket: %s", platform.FailureReason().c_str());
    return 0;
  }
  if (platform.ConnectSocket(sock, address, port) == 0) {
    connectedAt = platform.MonotonicSeconds();
    // A new session: nothing confirmed yet.
    loginConfirmed = false;
    loginSentAt = -1;
    loginLineId = 0;
    loginTranscript.clear();
    sessionEnd = SessionEnd::kConnectionLost;
    HomeReached();
    OnConnected();
    return 1;
  }
  connectFailure =
      Format("Cannot connect to %s port %u: %s", AddressText(address).c_str(),
             static_cast<unsigned>(port), platform.FailureReason().c_str());
  platform.CloseSocket(sock);
  sock = -1;
  return 0;
}

int ChatClient::Logon() {
  std::string line =
      Format("%c%c%s\r\n%s\r\n", 3, 4, userName.c_str(), password.c_str());
  // The log entry ends after the user name: the password never reaches it.
  // The server counts no login against its flood limit.
  loginLineId = QueueOrSend(line, LinePurpose{LineClass::kConnection},
                            2 + userName.size(), false);
  loginSentAt = SentAtOf(loginLineId);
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
      // The home channel is joined once the server confirms the login: a
      // server that refuses it reads whatever comes next as an account
      // name.
      Logon();
      return 1;
    }
    Log("Connect() failed.");
    Log("%s", connectFailure.c_str());
    SleepSeconds(kRetryPauseSeconds);
    if (stopRequested) return 0;
  }
  return 0;
}

void ChatClient::SleepSeconds(int seconds) {
  // A signal cuts the platform's sleep short; only a stop ends the pause.
  const int64_t until = platform.MonotonicSeconds() + seconds;
  for (int64_t left = seconds; left > 0 && !ServiceSignals();
       left = until - platform.MonotonicSeconds()) {
    platform.SleepSeconds(static_cast<int>(left));
  }
}

void ChatClient::SetHomeChannel(std::string_view channelName) {
  homeChannel = CutTo(channelName, kMaxNameLength);
}

void ChatClient::RunConnectionCycle() {
  ConnectAndJoin();
  const bool connected = sock != -1;
  RunSession();
  Disconnect();
  if (!connected) return;
  if (sessionEnd != SessionEnd::kConnectionLost) {
    // The same account and password will fail the same way: wait longer
    // each time, so that a bad password or a stale session does not turn
    // into a login storm.
    loginRetryPause = loginRetryPause == 0 ? kFirstLoginRetryPause
                                           : std::min(loginRetryPause * 2,
                                                      kLongestLoginRetryPause);
    Log("Waiting %d seconds before the next login attempt.", loginRetryPause);
    SleepSeconds(loginRetryPause);
    return;
  }
  if (platform.MonotonicSeconds() - connectedAt < kShortestHealthyConnection) {
    SleepSeconds(kRetryPauseSeconds);
  }
}

void ChatClient::NoteLineSent(uint64_t id) {
  lastSentLineId = id;
  lastSentAt = platform.MonotonicSeconds();
  if (id != 0 && id == loginLineId) loginSentAt = lastSentAt;
  OnLineSent(id);
}

void ChatClient::OnLineSent(uint64_t) {}

void ChatClient::OnConnected() {}

}  // namespace vex
