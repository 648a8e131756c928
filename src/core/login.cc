#include <string>
#include <string_view>

#include "core/chat_client.h"
#include "core/text.h"

namespace vex {

namespace {

// Lines kept from the server before it confirms a login, to quote them when
// the login fails; each cut to a readable length.
constexpr size_t kLoginLinesKept = 4;
constexpr size_t kLongestQuotedLine = 200;

// What the server says, on its own line, when it will not log the bot in;
// it then waits at a fresh "Username: " prompt with the connection open.
constexpr std::string_view kRefusals[] = {"Login failed.",
                                          "Account has no bot access."};

}  // namespace

std::string ChatClient::QuotableServerText(std::string_view text) const {
  std::string quoted(
      WithoutTrailingWhiteSpace(text).substr(0, kLongestQuotedLine));
  StripLineBreaks(quoted);
  // The server has no reason to repeat the password; if it ever does, the
  // log still must not show it.
  if (!password.empty()) {
    for (size_t at; (at = quoted.find(password)) != std::string::npos;) {
      quoted.replace(at, password.size(), "(password)");
    }
  }
  return quoted;
}

void ChatClient::ConfirmLogin() {
  loginConfirmed = true;
  loginTranscript.clear();
  loginRetryPause = 0;
  Send("/join %s\r\n", homeChannel.c_str());
  ScheduleHomeCheck(kHomeCheckDelaySeconds);
}

bool ChatClient::NoteLoginLine(std::string_view line) {
  const std::string quoted = QuotableServerText(line);
  if (quoted.empty()) return true;
  for (std::string_view refusal : kRefusals) {
    if (quoted == refusal) {
      Log("Login refused by the server: \"%s\"", quoted.c_str());
      sessionEnd = SessionEnd::kLoginRefused;
      return false;
    }
  }
  loginTranscript.push_back(quoted);
  if (loginTranscript.size() > kLoginLinesKept) loginTranscript.pop_front();
  return true;
}

bool ChatClient::LoginTimedOut(std::string_view unfinishedLine) {
  if (loginConfirmed || loginSentAt < 0 ||
      platform.MonotonicSeconds() - loginSentAt < kLoginConfirmationSeconds) {
    return false;
  }
  std::string words;
  for (const std::string& line : loginTranscript) {
    words += words.empty() ? "\"" : " \"";
    words += line;
    words += '"';
  }
  // A prompt such as "Password: " has no line end.
  const std::string prompt = QuotableServerText(unfinishedLine);
  if (!prompt.empty()) {
    words += words.empty() ? "\"" : " \"";
    words += prompt;
    words += '"';
  }
  if (words.empty()) {
    Log("No login confirmation from the server within %d seconds; it said "
        "nothing.",
        kLoginConfirmationSeconds);
  } else {
    Log("No login confirmation from the server within %d seconds; its last "
        "words: %s",
        kLoginConfirmationSeconds, words.c_str());
  }
  sessionEnd = SessionEnd::kLoginUnconfirmed;
  return true;
}

}  // namespace vex
