#ifndef VEX_SANDBOX_FLOOD_LIMIT_H_
#define VEX_SANDBOX_FLOOD_LIMIT_H_

#include <cstdint>
#include <deque>
#include <string_view>

#include "millis.h"

namespace sandbox {

// The server's flood limit for one client, with a real server's default
// numbers. Every line after login weighs one unit per started 40 characters
// (without its line end), an emote twice that. Units are booked per whole
// second, and those of the current second and the four before it add up:
// a line that takes the sum past 4 is refused, one that takes it to 10 or
// more ends the connection. Refused lines weigh as much as those that pass,
// so a client that keeps sending while refused is soon cut off.
class FloodLimit {
 public:
  static constexpr int kUnitsAllowed = 4;
  static constexpr int kWindowSeconds = 5;
  static constexpr int kCharactersPerUnit = 40;
  static constexpr int kDisconnectUnits = 10;

  enum class Verdict { kPass, kRefuse, kDisconnect };

  static int Weight(std::string_view line);

  // Books the line at `now` and judges it.
  Verdict Count(std::string_view line, Millis now);

 private:
  struct Spent {
    std::int64_t second;
    int units;
  };
  std::deque<Spent> spent_;  // oldest first, one entry per second
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_FLOOD_LIMIT_H_
