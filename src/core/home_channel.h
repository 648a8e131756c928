#ifndef VEX_CORE_HOME_CHANNEL_H_
#define VEX_CORE_HOME_CHANNEL_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vex {

// True when two channel names are the same, letter case and trailing
// blanks aside; an empty name is no channel.
bool SameChannel(std::string_view a, std::string_view b);

// Keeps the bot in its home channel: which channel that is, when to look
// whether the bot is there, and how long to wait after a try to return
// that failed (doubling up to ten minutes). Passive: the caller says which
// channel the bot is in and when, and sends the join it is told to send.
// Times are monotonic seconds.
class HomeChannel {
 public:
  // How long the bot waits before it looks whether it reached its home.
  static constexpr int kCheckDelaySeconds = 5;

  const std::string& homeChannel() const { return homeChannel_; }
  // Cut to the longest name.
  void Set(std::string_view channelName);
  bool IsHome(std::string_view channelName) const {
    return SameChannel(channelName, homeChannel_);
  }

  // Plans a look `delaySeconds` after `now`; a look already planned stays.
  // Without a home channel there is nowhere to return to: nothing is
  // planned.
  void ScheduleCheck(int64_t now, int delaySeconds);
  // The bot is home: nothing planned, the pauses start afresh.
  void Reached();
  bool CheckPlanned() const { return checkAt_ != 0; }

  // A planned look, with the bot in `channelName` at `now`: true when the
  // bot must ask to join its home now, with the try's number and the pause
  // before the next try in `*tryNumber` and `*nextPause`.
  bool Look(int64_t now, std::string_view channelName, int* tryNumber,
            int* nextPause);

 private:
  std::string homeChannel_;
  int64_t checkAt_ = 0;
  int retryPause_ = 0;
  int tries_ = 0;
};

}  // namespace vex

#endif  // VEX_CORE_HOME_CHANNEL_H_
