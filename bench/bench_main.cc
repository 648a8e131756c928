// Runs every benchmark, then prints the figures that the targets are about,
// one line per target, "target NAME VALUE LIMIT ok" (or "over"), and draws
// the replay's cost per line against users as a PNG file.
//
//   vex_benchmarks [--vex_smoke] [--vex_plot=PATH] [benchmark flags]
//
// --vex_smoke runs everything briefly at small sizes and never fails on the
// figures; without it the exit status is 1 when a target is missed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/event_mix.h"
#include "bench/plot_png.h"
#include "core/format.h"

namespace vex::bench {

namespace {

constexpr double kReplayGrowthLimit = 1.5;
constexpr double kFloorMultipleLimit = 20;
constexpr double kHeapPerUserLimit = 200;
constexpr double kChainGrowthLimit = 4.5;

BenchOptions FullOptions() {
  BenchOptions options;
  options.replayUsers = {10, 1000, 100000, 1000000};
  options.lineLengths = {16, 64, 128, 255};
  options.patternCounts = {10, 100, 1000};
  options.userListFileLines = 100000;
  options.heapUsers = 1000000;
  options.repetitions = 3;
  options.rounds = 3;
  options.minTime = 0.2;
  return options;
}

BenchOptions SmokeOptions() {
  BenchOptions options;
  options.smoke = true;
  options.replayUsers = {10, 1000};
  options.lineLengths = {16, 64, 255};
  options.patternCounts = {10, 100};
  options.userListFileLines = 1000;
  options.heapUsers = 10000;
  options.repetitions = 1;
  options.minTime = 0.001;
  return options;
}

// What one benchmark measured, over its repetitions.
struct Measurement {
  std::vector<double> nanoseconds;  // CPU time per iteration
  std::vector<std::map<std::string, double>> counters;  // per repetition

  // The fastest repetition: what else runs on the machine only ever adds
  // time, so the best of several is the steadiest figure to divide.
  double Best() const {
    return *std::min_element(nanoseconds.begin(), nanoseconds.end());
  }
};

// Shows the runs as the console reporter does and keeps their figures.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  KeepingReporter()
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      Measurement& kept = measured[run.run_name.function_name];
      kept.nanoseconds.push_back(
          run.GetAdjustedCPUTime() * 1e9 /
          benchmark::GetTimeUnitMultiplier(run.time_unit));
      std::map<std::string, double>& counters = kept.counters.emplace_back();
      for (const auto& [name, counter] : run.counters) {
        counters[name] = counter.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, Measurement> measured;
};

class Figures {
 public:
  explicit Figures(const std::map<std::string, Measurement>& measured)
      : measured_(measured) {}

  bool Has(const std::string& name) const { return measured_.count(name) != 0; }
  // Best CPU time of one iteration divided by the lines it handles.
  double PerLine(const std::string& name) const {
    const Measurement& m = measured_.at(name);
    return m.Best() / m.counters.back().at(kLinesPerPass);
  }
  double Best(const std::string& name) const {
    return measured_.at(name).Best();
  }
  double Counter(const std::string& name, const std::string& counter) const {
    return measured_.at(name).counters.back().at(counter);
  }

 private:
  const std::map<std::string, Measurement>& measured_;
};

std::string Users(int64_t users) {
  return Format("%lld", static_cast<long long>(users));
}

// Prints the target line; true when the value is within the limit.
bool Target(const char* name, double value, double limit) {
  const bool ok = value <= limit;
  std::printf("target %s %.2f %g %s\n", name, value, limit, ok ? "ok" : "over");
  return ok;
}

// Every benchmark that the figures are made from.
std::vector<std::string> Needed(const BenchOptions& options) {
  std::vector<std::string> names;
  for (int64_t users : options.replayUsers) {
    names.push_back("Replay/" + Users(users));
    names.push_back("Floor/" + Users(users));
    names.push_back("Parse/" + Users(users));
  }
  for (const std::string& kind : ResponderLineKinds()) {
    for (int64_t length : options.lineLengths) {
      const std::string suffix = "/" + kind + "/" + std::to_string(length);
      names.push_back("ResponderChain" + suffix);
      names.push_back("IsAbusive" + suffix);
    }
  }
  for (int64_t count : options.patternCounts) {
    names.push_back("LevelOf/" + Users(count));
  }
  names.push_back("LoadUserList/" + Users(options.userListFileLines));
  names.push_back("SeenListHeap/" + Users(options.heapUsers));
  return names;
}

bool Report(const BenchOptions& options, const Figures& figures,
            const std::string& plotPath) {
  for (const std::string& name : Needed(options)) {
    if (!figures.Has(name)) {
      std::printf("\nNo figures: %s did not run.\n", name.c_str());
      return false;
    }
  }
  std::printf("\nReplay, nanoseconds per line (best of %d):\n",
              options.repetitions * options.rounds);
  std::vector<CostPoint> points;
  double worstFloorMultiple = 0;
  double floorAtLargest = 0;
  for (int64_t users : options.replayUsers) {
    const double replay = figures.PerLine("Replay/" + Users(users));
    const double parse = figures.PerLine("Parse/" + Users(users));
    const double floor = figures.PerLine("Floor/" + Users(users));
    std::printf(
        "  %8s users: replay %7.1f  parse %6.1f  floor %6.2f  replay/floor "
        "%5.1f\n",
        Users(users).c_str(), replay, parse, floor, replay / floor);
    points.push_back({static_cast<double>(users), replay});
    worstFloorMultiple = std::max(worstFloorMultiple, replay / floor);
    floorAtLargest = floor;
  }

  std::printf("\nResponder chain and abuse check, nanoseconds per line:\n");
  double worstChainGrowth = 0;
  const std::string from = std::to_string(options.lineLengths[1]);
  const std::string to = std::to_string(options.lineLengths.back());
  for (const std::string& kind : ResponderLineKinds()) {
    std::printf("  %-10s", kind.c_str());
    for (int64_t length : options.lineLengths) {
      const std::string suffix = "/" + kind + "/" + std::to_string(length);
      std::printf("  %lld: chain %8.0f abuse %8.0f",
                  static_cast<long long>(length),
                  figures.Best("ResponderChain" + suffix),
                  figures.Best("IsAbusive" + suffix));
    }
    const double growth = figures.Best("ResponderChain/" + kind + "/" + to) /
                          figures.Best("ResponderChain/" + kind + "/" + from);
    std::printf("  %s/%s: %.2f\n", to.c_str(), from.c_str(), growth);
    worstChainGrowth = std::max(worstChainGrowth, growth);
  }

  std::printf("\nLevelOf, nanoseconds:");
  for (int64_t count : options.patternCounts) {
    std::printf("  %lld patterns %.0f", static_cast<long long>(count),
                figures.Best("LevelOf/" + Users(count)));
  }
  const std::string load = "LoadUserList/" + Users(options.userListFileLines);
  std::printf("\nLoading a user list file of %lld lines: %.1f ms\n\n",
              static_cast<long long>(options.userListFileLines),
              figures.Best(load) / 1e6);

  if (!plotPath.empty()) {
    if (WriteCostPerLinePlot(plotPath, points, floorAtLargest,
                             kReplayGrowthLimit)) {
      std::printf("plot %s\n", plotPath.c_str());
    } else {
      std::printf("plot %s could not be written\n", plotPath.c_str());
    }
  }

  const std::string smallest = Users(options.replayUsers.front());
  const std::string largest = Users(options.replayUsers.back());
  const double growth = figures.PerLine("Replay/" + largest) /
                        figures.PerLine("Replay/" + smallest);
  const double heap = figures.Counter(
      "SeenListHeap/" + Users(options.heapUsers), kHeapBytesPerUser);
  bool ok = true;
  ok &=
      Target(Format("replay_%s_users_vs_%s", largest.c_str(), smallest.c_str())
                 .c_str(),
             growth, kReplayGrowthLimit);
  ok &= Target("replay_vs_floor", worstFloorMultiple, kFloorMultipleLimit);
  ok &= Target(
      Format("heap_bytes_per_seen_user_at_%s", Users(options.heapUsers).c_str())
          .c_str(),
      heap, kHeapPerUserLimit);
  ok &=
      Target(Format("responder_chain_%s_vs_%s_chars", to.c_str(), from.c_str())
                 .c_str(),
             worstChainGrowth, kChainGrowthLimit);
  return ok;
}

}  // namespace

}  // namespace vex::bench

int main(int argc, char** argv) {
  using namespace vex::bench;
  bool smoke = false;
  std::string plotPath;
  // Our own flags out first; the rest are the library's.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--vex_smoke") == 0) {
      smoke = true;
    } else if (std::strncmp(argv[i], "--vex_plot=", 11) == 0) {
      plotPath = argv[i] + 11;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  const BenchOptions options = smoke ? SmokeOptions() : FullOptions();
  RegisterReplayBenchmarks(options);
  RegisterResponderBenchmarks(options);
  RegisterUserListBenchmarks(options);

  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const bool ok = Report(options, Figures(reporter.measured), plotPath);
  std::fflush(stdout);
  return ok || smoke ? 0 : 1;
}
