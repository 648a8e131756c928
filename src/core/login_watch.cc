#include "core/login_watch.h"

#include <algorithm>
#include <utility>

#include "core/format.h"
#include "core/text.h"

namespace vex {

namespace {

// Lines kept from the server before it confirms a login, to quote them when
// the login fails; each cut to a readable length.
constexpr size_t kLinesKept = 4;
constexpr size_t kLongestQuotedLine = 200;

// What the server says, on its own line, when it will not log the bot in;
// it then waits at a fresh "Username: " prompt with the connection open.
constexpr std::string_view kRefusals[] = {"Login failed.",
                                          "Account has no bot access."};

// After a refused or unconfirmed login: a minute, doubling to half an hour.
constexpr int kFirstPause = 60;
constexpr int kLongestPause = 30 * 60;

}  // namespace

void LoginWatch::SetAccount(std::string userName, std::string password) {
  userName_ = std::move(userName);
  password_ = std::move(password);
}

std::string LoginWatch::LoginLine() const {
  return Format("%c%c%s\r\n%s\r\n", 3, 4, userName_.c_str(), password_.c_str());
}

void LoginWatch::StartConnection() {
  confirmed_ = false;
  lineId_ = 0;
  sentAt_ = -1;
  transcript_.clear();
  end_ = End::kConnectionLost;
}

void LoginWatch::LoginOffered(uint64_t id, int64_t sentAt) {
  lineId_ = id;
  sentAt_ = sentAt;
  offeredPassword_ = password_;
}

void LoginWatch::NoteSent(uint64_t id, int64_t now) {
  if (id != 0 && id == lineId_) sentAt_ = now;
}

void LoginWatch::Confirm() {
  confirmed_ = true;
  transcript_.clear();
  pause_ = 0;
}

std::string LoginWatch::Quotable(std::string_view text,
                                 bool maskPassword) const {
  std::string quoted(
      WithoutTrailingWhiteSpace(text).substr(0, kLongestQuotedLine));
  StripLineBreaks(quoted);
  // The server has no reason to repeat the password; if it ever does, the
  // log still must not show it.
  if (!maskPassword) return quoted;
  // A reload may have changed the password since the login went out: the
  // server can only repeat the one it was sent, but both stay out, the
  // longer tried first. One pass from left to right, which goes on behind
  // each mask: a password such as "a" or "word" is found within the mask.
  const bool offeredFirst = offeredPassword_.size() > password_.size();
  const std::string& first = offeredFirst ? offeredPassword_ : password_;
  const std::string& second = offeredFirst ? password_ : offeredPassword_;
  constexpr std::string_view kMask = "(password)";
  std::string masked;
  for (size_t at = 0; at < quoted.size();) {
    const std::string* found = nullptr;
    for (const std::string* password : {&first, &second}) {
      if (!password->empty() &&
          quoted.compare(at, password->size(), *password) == 0) {
        found = password;
        break;
      }
    }
    if (found == nullptr) {
      masked += quoted[at++];
    } else {
      masked += kMask;
      at += found->size();
    }
  }
  return masked;
}

bool LoginWatch::NoteLine(std::string_view line, std::string* logLine) {
  // A refusal is known by its own words, whatever the password is: masked
  // first, a password such as "Login" would hide "Login failed.".
  const std::string plain = Quotable(line, false);
  if (plain.empty()) return true;
  for (std::string_view refusal : kRefusals) {
    if (plain == refusal) {
      *logLine = Format("Login refused by the server: \"%.*s\"",
                        static_cast<int>(refusal.size()), refusal.data());
      end_ = End::kRefused;
      return false;
    }
  }
  transcript_.push_back(Quotable(line));
  if (transcript_.size() > kLinesKept) transcript_.pop_front();
  return true;
}

bool LoginWatch::TimedOut(int64_t now, std::string_view unfinishedLine,
                          std::string* logLine) {
  if (confirmed_ || sentAt_ < 0 || now - sentAt_ < kConfirmationSeconds) {
    return false;
  }
  std::string words;
  auto quote = [&words](const std::string& line) {
    words += words.empty() ? "\"" : " \"";
    words += line;
    words += '"';
  };
  for (const std::string& line : transcript_) quote(line);
  // A prompt such as "Password: " has no line end.
  const std::string prompt = Quotable(unfinishedLine);
  if (!prompt.empty()) quote(prompt);
  *logLine =
      words.empty()
          ? Format(
                "No login confirmation from the server within %d seconds; "
                "it said nothing.",
                kConfirmationSeconds)
          : Format(
                "No login confirmation from the server within %d seconds; "
                "its last words: %s",
                kConfirmationSeconds, words.c_str());
  end_ = End::kUnconfirmed;
  return true;
}

int LoginWatch::NextPause() {
  if (end_ == End::kConnectionLost) return 0;
  // The same account and password will fail the same way: wait longer each
  // time, so that a bad password or a stale session does not turn into a
  // login storm.
  pause_ = pause_ == 0 ? kFirstPause : std::min(pause_ * 2, kLongestPause);
  return pause_;
}

}  // namespace vex
