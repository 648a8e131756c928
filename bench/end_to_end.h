#ifndef VEX_BENCH_END_TO_END_H_
#define VEX_BENCH_END_TO_END_H_

#include <cstddef>
#include <string>

#include "bench/benchmarks.h"

namespace vex::bench {

// The real bot over loopback TCP. A fake server on ADDRESS:6112 logs the
// vex binary in, shows it the channel Main with the users of the event mix
// and sends it the mix `passes` times; then it closes its side, and once the
// bot has read everything and hung up, the bot is stopped and reaped. The
// floor is a plain line splitter that reads the same bytes from a socket of
// its own and only cuts them into lines. Both CPU times (user and system)
// come from the kernel, wait4's rusage, and each is the best of
// `repetitions` runs.
struct EndToEndFigures {
  size_t lines = 0;  // sent in each run
  double botSeconds = 0;
  double floorSeconds = 0;
};

// False, with the reason, when the address cannot be bound or a run fails.
bool MeasureEndToEnd(const std::string& bot, const std::string& address,
                     size_t passes, int repetitions, EndToEndFigures* figures,
                     std::string* failure);

// The target: the bot's CPU time over the splitter's, at most 6.
inline constexpr char kEndToEndTarget[] = "end_to_end_cpu_vs_floor";
inline constexpr double kEndToEndLimit = 6;

// Runs the measurement at the size of `options` and prints the figures.
// True, with the bot's time over the floor's in `ratio`, when it ran.
bool ReportEndToEnd(const BenchOptions& options, const std::string& bot,
                    double* ratio);

}  // namespace vex::bench

#endif  // VEX_BENCH_END_TO_END_H_
