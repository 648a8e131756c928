#ifndef VEX_BENCH_BENCHMARKS_H_
#define VEX_BENCH_BENCHMARKS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace vex::bench {

// What one run measures. The full run gives the figures; the smoke run
// only proves that every benchmark works, at small sizes and for a moment.
struct BenchOptions {
  bool smoke = false;
  std::vector<int64_t> replayUsers;         // roster and seen-list sizes
  std::vector<int64_t> countedReplayUsers;  // those counted in instructions
  std::vector<int64_t> lineLengths;         // responder line lengths
  std::vector<int64_t> patternCounts;       // access list sizes for LevelOf
  std::vector<int64_t> joinListSizes;       // whole names on the access list
  int64_t userListFileLines = 0;            // lines of the loaded file
  int64_t heapUsers = 0;                    // seen-list size for memory
  int64_t busyUsers = 0;                    // in the busy channel
  int64_t busySeconds = 0;                  // of its traffic
  std::vector<int64_t> busyTalkRates;       // lines a second
  int64_t busyWaveJoins = 0;                // shitlisted users in the wave
  size_t endToEndPasses = 0;                // of the mix over loopback TCP
  int endToEndRepetitions = 1;
  int repetitions = 1;
  int rounds = 1;      // of the replay and responder benchmarks
  double minTime = 0;  // seconds per repetition
};

// Every benchmark at full size, and at small sizes for a moment.
BenchOptions FullOptions();
BenchOptions SmokeOptions();

// The counters that the figures are computed from.
inline constexpr char kLinesPerPass[] = "lines_per_pass";
inline constexpr char kJoinsPerPass[] = "joins_per_pass";
inline constexpr char kHeapBytesPerUser[] = "heap_bytes_per_user";

// Each registers its benchmarks under the names that main reads:
// "Replay/USERS", "Floor/USERS", "IsAbusive/KIND/LENGTH",
// "ResponderChain/KIND/LENGTH", "OwnerAnswers/FILE/KIND/LENGTH",
// "LevelOf/PATTERNS", "Join/NAMES",
// "LoadUserList/LINES", "SeenListHeap/USERS", and those that
// BusyChannelBenchmarkNames lists.
// The fake platform, with what the bot sends thrown away.
class SinkPlatform : public testing::FakePlatform {
 public:
  bool SendAll(int, const char*, size_t) override { return true; }
};

void RegisterReplayBenchmarks(const BenchOptions& options);
void RegisterResponderBenchmarks(const BenchOptions& options);
// The owner's answers files of the "OwnerAnswers/FILE/KIND/LENGTH"
// benchmarks, "none" first, and their length in lines.
const std::vector<std::string>& OwnerAnswersFiles();
inline constexpr size_t kOwnerAnswerLines = 10'000;
void RegisterUserListBenchmarks(const BenchOptions& options);
void RegisterBusyChannelBenchmarks(const BenchOptions& options);

// A figure and the most it may be.
struct TargetFigure {
  std::string name;
  double value;
  double limit;
};
// A counter of a benchmark that ran.
using CounterOf = std::function<double(const std::string& benchmark,
                                       const std::string& counter)>;
std::vector<std::string> BusyChannelBenchmarkNames(const BenchOptions& options);
// Prints the busy channel's figures and returns its targets.
std::vector<TargetFigure> ReportBusyChannel(const BenchOptions& options,
                                            const CounterOf& counterOf);

}  // namespace vex::bench

#endif  // VEX_BENCH_BENCHMARKS_H_
