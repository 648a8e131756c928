#ifndef VEX_BENCH_BUSY_TRAFFIC_H_
#define VEX_BENCH_BUSY_TRAFFIC_H_

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/busy_channel.h"

namespace vex::bench {

// The master of the busy channel, the bot's access password and channel.
inline constexpr char kBusyMaster[] = "Owner";
inline constexpr char kBusyAccessPassword[] = "letmein";
inline constexpr char kBusyChannel[] = "Main";

// One line the server sends, and what the owner waits for because of it.
struct TrafficEvent {
  enum Kind { kTalk, kAddressedTalk, kCommand, kShitlistedJoin } kind;
  int64_t at;        // milliseconds since the traffic began
  std::string line;  // the event line, without its line end
  // kCommand: the first line the bot sends for it; kShitlistedJoin: the
  // joiner's name.
  std::string awaited;
  bool inWave = false;
};

// What the channel of a scenario does, second by second, the same in every
// run: talk among its users, a fifth of it for the bot; a shitlisted user
// joining every 10 seconds, and the wave; the master whispering a command
// every 30. Half the users talk among themselves, four in ten speak to the
// bot now and then, and the master kicks the quiet rest.
class BusyTraffic {
 public:
  BusyTraffic(const BusyChannelScenario& scenario,
              const std::vector<std::string>& users);

  // The events of the second that begins at `second` seconds, in no order.
  std::vector<TrafficEvent> Second(int64_t second);

 private:
  void AddTalk(int64_t second, std::vector<TrafficEvent>& events);
  TrafficEvent Command(int64_t at);
  TrafficEvent ShitlistedJoin(int64_t at, bool inWave);

  BusyChannelScenario scenario_;
  const std::vector<std::string>& users_;
  std::mt19937_64 random_;
  int64_t talkLines_ = 0;
  size_t nextAddressed_ = 0;
  size_t nextKicked_ = 0;
  int64_t commands_ = 0;
  int64_t raiders_ = 0;
};

}  // namespace vex::bench

#endif  // VEX_BENCH_BUSY_TRAFFIC_H_
