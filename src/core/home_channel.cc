#include <algorithm>
#include <string_view>

#include "bot/chat_client.h"
#include "core/text.h"

namespace vex {

namespace {

// While the server keeps the bot out of its home channel, the pause between
// tries doubles up to this.
constexpr int kLongestHomeRetryPause = 600;

}  // namespace

bool SameChannel(std::string_view a, std::string_view b) {
  a = WithoutTrailingWhiteSpace(a);
  return !a.empty() && EqualFoldingAscii(a, WithoutTrailingWhiteSpace(b));
}

bool ChatClient::InHomeChannel() const {
  return SameChannel(channel, homeChannel);
}

void ChatClient::ScheduleHomeCheck(int delaySeconds) {
  // Without a home channel there is nowhere to return to: "/join " with no
  // name would only draw the server's error, again and again.
  if (homeCheckAt != 0 || WithoutTrailingWhiteSpace(homeChannel).empty()) {
    return;
  }
  homeCheckAt = platform.MonotonicSeconds() + delaySeconds;
  if (homeRetryPause == 0) homeRetryPause = 2 * kHomeCheckDelaySeconds;
}

void ChatClient::HomeReached() {
  homeCheckAt = 0;
  homeRetryPause = 0;
  homeTries = 0;
}

void ChatClient::LookHome() {
  const int64_t now = platform.MonotonicSeconds();
  if (now < homeCheckAt) return;
  if (InHomeChannel()) {
    HomeReached();
    return;
  }
  ++homeTries;
  LogLimited(LogKind::kReturnHome,
             "Rejoining the home channel %s (try %d; the next in %d seconds if "
             "this one fails).",
             homeChannel.c_str(), homeTries, homeRetryPause);
  SendFor({LineClass::kModeration, true}, "/join %s\r\n", homeChannel.c_str());
  homeCheckAt = now + homeRetryPause;
  homeRetryPause = std::min(homeRetryPause * 2, kLongestHomeRetryPause);
}

}  // namespace vex
