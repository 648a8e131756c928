#ifndef VEX_TESTS_SUPPORT_WAITING_LINES_H_
#define VEX_TESTS_SUPPORT_WAITING_LINES_H_

#include <cstdint>
#include <string>

#include "core/output_scheduler.h"

namespace vex::testing {

// Lets `count` copies of `bytes` wait in `output` at `now`, whatever pacing
// would allow; the pacing clock is left as it was.
inline void QueueLines(OutputScheduler& output, int count, int64_t now,
                       const std::string& bytes = "waiting\r\n",
                       LineClass lineClass = LineClass::kTalk) {
  const int64_t clock = output.pacingClock();
  // Booked as far ahead as pacing allows: no line may leave now.
  output.SetPacingClock(now + 4);
  for (int i = 0; i < count; ++i) {
    std::string line = bytes;
    output.Offer(line, LinePurpose{lineClass}, std::string::npos, true, now);
  }
  output.SetPacingClock(clock);
}

// The bytes of the waiting lines, in the order in which they will leave.
inline std::string WaitingBytes(const OutputScheduler& output) {
  std::string all;
  for (const WaitingLine* line : output.InOrder()) all += line->bytes;
  return all;
}

}  // namespace vex::testing

#endif  // VEX_TESTS_SUPPORT_WAITING_LINES_H_
