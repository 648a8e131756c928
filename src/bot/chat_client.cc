#include "bot/chat_client.h"

#include <string>

#include "core/settings.h"
#include "core/text.h"

namespace vex {

namespace {

constexpr int kAttemptsPerSeries = 10;
constexpr int kRetryPauseSeconds = 5;
// A connection shorter than this is treated like a failed attempt, so that
// a server that accepts and closes at once cannot drive a tight loop.
constexpr int64_t kShortestHealthyConnection = 5;

}  // namespace

ChatClient::ChatClient(Platform& platform)
    : platform_(platform),
      log_(platform),
      connection_(platform),
      channel_(platform) {}

ChatClient::~ChatClient() { CloseLog(); }

void ChatClient::ApplySettings(const Settings& settings) {
  loginWatch_.SetAccount(settings.userName, settings.password);
  connection_.SetServer(settings.server);
  SetHomeChannel(settings.homeChannel);
  output_.SetQuota(settings.quota);
}

int ChatClient::Connect() {
  ReportDroppedLines();
  output_.StartConnection();
  if (!connection_.Open()) return 0;
  // A new session: nothing confirmed yet.
  loginWatch_.StartConnection();
  home_.Reached();
  OnConnected();
  return 1;
}

int ChatClient::Logon() {
  std::string line = loginWatch_.LoginLine();
  // The log entry ends after the user name: the password never reaches it.
  // The server counts no login against its flood limit.
  const uint64_t id = QueueOrSend(line, LinePurpose{LineClass::kConnection},
                                  loginWatch_.LoggableLength(), false);
  loginWatch_.LoginOffered(id, sent_.SentAtOf(id));
  return 1;
}

void ChatClient::Disconnect() { connection_.Close(); }

int ChatClient::ConnectAndJoin() {
  Log("Attempting to connect...");
  for (int attempt = 0; attempt < kAttemptsPerSeries; ++attempt) {
    if (Connect()) {
      if (const int failed = connection_.failuresBeforeOpen(); failed > 0) {
        log_.ProblemOver(
            "Connected to the server again after %d failed attempt%s.", failed,
            failed == 1 ? "" : "s");
      }
      // The home channel is joined once the server confirms the login: a
      // server that refuses it reads whatever comes next as an account
      // name.
      Logon();
      return 1;
    }
    Log("Connect() failed.");
    // Standard error hears of the first failure of a series only: a server
    // that is down for a day must not fill the journal.
    if (connection_.failuresInARow() == 1) {
      Problem("%s", connection_.failure().c_str());
    } else {
      Log("%s", connection_.failure().c_str());
    }
    SleepSeconds(kRetryPauseSeconds);
    if (stopRequested_) return 0;
  }
  return 0;
}

void ChatClient::SleepSeconds(int seconds) {
  // A signal cuts the platform's sleep short; only a stop ends the pause.
  const int64_t until = platform_.MonotonicSeconds() + seconds;
  for (int64_t left = seconds; left > 0 && !ServiceSignals();
       left = until - platform_.MonotonicSeconds()) {
    platform_.SleepSeconds(static_cast<int>(left));
  }
}

void ChatClient::SetHomeChannel(std::string_view channelName) {
  home_.Set(channelName);
}

void ChatClient::RunConnectionCycle() {
  ConnectAndJoin();
  const bool connected = connection_.IsOpen();
  RunSession();
  Disconnect();
  if (!connected) return;
  if (const int pause = loginWatch_.NextPause(); pause > 0) {
    Log("Waiting %d seconds before the next login attempt.", pause);
    SleepSeconds(pause);
    return;
  }
  if (platform_.MonotonicSeconds() - connection_.connectedAt() <
      kShortestHealthyConnection) {
    SleepSeconds(kRetryPauseSeconds);
  }
}

bool ChatClient::InHomeChannel() const { return home_.IsHome(channel_.name()); }

void ChatClient::ScheduleHomeCheck(int delaySeconds) {
  home_.ScheduleCheck(platform_.MonotonicSeconds(), delaySeconds);
}

void ChatClient::LookHome() {
  int tryNumber = 0;
  int nextPause = 0;
  if (!home_.Look(platform_.MonotonicSeconds(), channel_.name(), &tryNumber,
                  &nextPause)) {
    return;
  }
  const std::string& homeChannel = home_.homeChannel();
  LogLimited(LogKind::kReturnHome,
             "Rejoining the home channel %s (try %d; the next in %d seconds if "
             "this one fails).",
             homeChannel.c_str(), tryNumber, nextPause);
  SendFor({LineClass::kModeration, true}, "/join %s\r\n", homeChannel.c_str());
}

void ChatClient::ConfirmLogin() {
  loginWatch_.Confirm();
  SendFor({LineClass::kConnection}, "/join %s\r\n",
          home_.homeChannel().c_str());
  ScheduleHomeCheck(HomeChannel::kCheckDelaySeconds);
}

void ChatClient::OnLineSent(uint64_t) {}

void ChatClient::OnConnected() {}

}  // namespace vex
