#include "core/home_channel.h"

#include <algorithm>

#include "core/text.h"

namespace vex {

namespace {

// While the server keeps the bot out of its home channel, the pause between
// tries doubles up to this.
constexpr int kLongestRetryPause = 600;

}  // namespace

bool SameChannel(std::string_view a, std::string_view b) {
  a = WithoutTrailingWhiteSpace(a);
  return !a.empty() && EqualFoldingAscii(a, WithoutTrailingWhiteSpace(b));
}

void HomeChannel::Set(std::string_view channelName) {
  homeChannel_ = CutTo(channelName, kMaxNameLength);
}

void HomeChannel::ScheduleCheck(int64_t now, int delaySeconds) {
  // "/join " with no name would only draw the server's error, again and
  // again.
  if (checkAt_ != 0 || WithoutTrailingWhiteSpace(homeChannel_).empty()) {
    return;
  }
  checkAt_ = now + delaySeconds;
  if (retryPause_ == 0) retryPause_ = 2 * kCheckDelaySeconds;
}

void HomeChannel::Reached() {
  checkAt_ = 0;
  retryPause_ = 0;
  tries_ = 0;
}

bool HomeChannel::Look(int64_t now, std::string_view channelName,
                       int* tryNumber, int* nextPause) {
  if (checkAt_ == 0 || now < checkAt_) return false;
  if (IsHome(channelName)) {
    Reached();
    return false;
  }
  *tryNumber = ++tries_;
  *nextPause = retryPause_;
  checkAt_ = now + retryPause_;
  retryPause_ = std::min(retryPause_ * 2, kLongestRetryPause);
  return true;
}

}  // namespace vex
