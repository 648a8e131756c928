#include <string>
#include <string_view>

#include "bot/chat_client.h"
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

std::string ChatClient::QuotableServerText(std::string_view text,
                                           bool maskPassword) const {
  std::string quoted(
      WithoutTrailingWhiteSpace(text).substr(0, kLongestQuotedLine));
  StripLineBreaks(quoted);
  // The server has no reason to repeat the password; if it ever does, the
  // log still must not show it.
  if (maskPassword && !password.empty()) {
    // The search goes on behind each mask: a password such as "a" or "word"
    // is found within the mask itself.
    constexpr std::string_view kMask = "(password)";
    for (size_t at = 0; (at = quoted.find(password, at)) != std::string::npos;
         at += kMask.size()) {
      quoted.replace(at, password.size(), kMask);
    }
  }
  return quoted;
}

void ChatClient::ConfirmLogin() {
  loginConfirmed = true;
  loginTranscript.clear();
  loginRetryPause = 0;
  SendFor({LineClass::kConnection}, "/join %s\r\n", homeChannel.c_str());
  ScheduleHomeCheck(kHomeCheckDelaySeconds);
}

bool ChatClient::NoteLoginLine(std::string_view line) {
  // A refusal is known by its own words, whatever the password is: masked
  // first, a password such as "Login" would hide "Login failed.".
  const std::string plain = QuotableServerText(line, false);
  if (plain.empty()) return true;
  for (std::string_view refusal : kRefusals) {
    if (plain == refusal) {
      Log("Login refused by the server: \"%.*s\"",
          static_cast<int>(refusal.size()), refusal.data());
      sessionEnd = SessionEnd::kLoginRefused;
      return false;
    }
  }
  loginTranscript.push_back(QuotableServerText(line));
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
