// Runs every benchmark, counts the instructions of the replay, the floor,
// the responder chain and the joins under callgrind, then prints the
// figures that the targets are about, one line per target,
// "target NAME VALUE LIMIT ok" (or "over"), and draws the replay's cost per
// line against users and a join's cost against the access list as a PNG.
// The busy channel's figures are simulated seconds, its targets among the
// others; the real bot's CPU time over loopback TCP is the last figure.
//
//   vex_benchmarks [--vex_smoke] [--vex_plot=PATH] [--vex_valgrind=PATH]
//                  [--vex_counter=PATH] [--vex_bot=PATH] [benchmark flags]
//
// --vex_smoke runs everything briefly at small sizes and never fails on the
// figures (the instruction driver runs natively, counting nothing), only
// when something could not be run; without it the exit status is 1 when a
// target is missed or a figure cannot be had. --vex_counter names
// vex_instruction_counts,
// --vex_valgrind the valgrind to run it under, --vex_bot the vex binary.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/end_to_end.h"
#include "bench/event_mix.h"
#include "bench/instruction_counter.h"
#include "bench/kept_figures.h"
#include "bench/plot_png.h"
#include "core/format.h"

namespace vex::bench {

namespace {

// The targets. The replay's are guard rails, far above today's figures:
// what a user feels is the end-to-end figure, and the output's pacing.
// Ratios of instructions do not move with other work on the machine; the
// timed ratios and limits are for what memory costs, which instructions
// cannot show.
constexpr double kReplayInstructionsLimit = 1800;
constexpr double kFloorMultipleTimeLimit = 20;
constexpr double kReplayGrowthLimit = 1.5;
constexpr double kJoinGrowthLimit = 2;
constexpr double kHeapPerUserLimit = 160;
constexpr double kLoadMillisecondsLimit = 20;
constexpr double kChainGrowthInstructionsLimit = 4.5;
// A line of talk with a 10,000-line answers file, against the same line
// without a file: an ordinary file, and one of the matcher's worst shapes,
// which may cost 256 patterns tried in full.
constexpr double kOrdinaryAnswersTimeLimit = 8;
constexpr double kWorstAnswersTimeLimit = 1000;

// Whispers of each responder line counted under callgrind, and rounds of
// joins (a thousand each).
constexpr int kCountedWhispers = 200;
constexpr int kCountedJoinRounds = 2;
// Becomes part of the job names, which are also the keys of the results. The CountedJobs methods
// build both, so a change here reaches the two together.
constexpr int kCountedReplayPasses = 2;

struct Settings {
  BenchOptions options;
  std::string plotPath;
  std::string valgrind;
  std::string counter;
  std::string bot;
};

std::string Size(int64_t size) {
  return Format("%lld", static_cast<long long>(size));
}

// Prints the target line; true when the value is within the limit.
bool Target(const std::string& name, double value, double limit) {
  // A value equal to the limit passes. A NaN compares false and so counts as over.
  const bool ok = value <= limit;
  // The value is rounded for printing but not for the comparison, so 6.504 against 6.5 shows as
  // 6.50 and still says over.
  std::printf("target %s %.2f %g %s\n", name.c_str(), value, limit,
              ok ? "ok" : "over");
  return ok;
}

// A target whose figure could not be had.
bool Missing(const std::string& name, double limit) {
  // Prints a dash where the value would stand, so the line keeps its columns, and returns false so
  // that an absent figure counts as a miss.
  std::printf("target %s - %g missing\n", name.c_str(), limit);
  return false;
}

std::string OwnerAnswersName(const BenchOptions& options,
                             const std::string& file, const std::string& kind) {
  return "OwnerAnswers/" + file + "/" + kind + "/" +
         Size(options.lineLengths.back());
}

// Every benchmark that the figures are made from.
std::vector<std::string> Needed(const BenchOptions& options) {
  std::vector<std::string> names;
  for (int64_t users : options.replayUsers) {
    names.push_back("Replay/" + Size(users));
    names.push_back("Floor/" + Size(users));
    names.push_back("Parse/" + Size(users));
  }
  for (const std::string& kind : ResponderLineKinds()) {
    for (int64_t length : options.lineLengths) {
      const std::string suffix = "/" + kind + "/" + std::to_string(length);
      names.push_back("ResponderChain" + suffix);
      names.push_back("IsAbusive" + suffix);
    }
  }
  for (const std::string& kind : ResponderLineKinds()) {
    for (const std::string& file : OwnerAnswersFiles()) {
      names.push_back(OwnerAnswersName(options, file, kind));
    }
  }
  for (int64_t count : options.patternCounts) {
    names.push_back("LevelOf/" + Size(count));
  }
  for (int64_t names_ : options.joinListSizes) {
    names.push_back("Join/" + Size(names_));
  }
  names.push_back("LoadUserList/" + Size(options.userListFileLines));
  names.push_back("SeenListHeap/" + Size(options.heapUsers));
  for (const std::string& busy : BusyChannelBenchmarkNames(options)) {
    names.push_back(busy);
  }
  return names;
}

// The jobs of the instruction driver, by the names the figures use.
struct CountedJobs {
  // Each string is both the request to the driver and the key its count is read back by, so
  // requests and lookups must go through the same methods below. With the present constants they
  // give "replay:10:2", "floor:10:2", "chain:blanks/64:200" and "join:10:2".
  std::vector<std::string> jobs;
  std::string Replay(int64_t users) const {
    return Format("replay:%lld:%d", static_cast<long long>(users),
                  kCountedReplayPasses);
  }
  std::string Floor(int64_t users) const {
    return Format("floor:%lld:%d", static_cast<long long>(users),
                  kCountedReplayPasses);
  }
  std::string Chain(const std::string& kind, int64_t length) const {
    return Format("chain:%s/%lld:%d", kind.c_str(),
                  static_cast<long long>(length), kCountedWhispers);
  }
  std::string Join(int64_t names) const {
    return Format("join:%lld:%d", static_cast<long long>(names),
                  kCountedJoinRounds);
  }
};

CountedJobs MakeCountedJobs(const BenchOptions& options) {
  CountedJobs counted;
  // A replay is counted together with the floor at the same size, because Report divides one by
  // the other.
  for (int64_t users : options.countedReplayUsers) {
    counted.jobs.push_back(counted.Replay(users));
    counted.jobs.push_back(counted.Floor(users));
  }
  for (const std::string& kind : ResponderLineKinds()) {
    // Only the two lengths that the growth ratio compares are counted; the other lengths are
    // merely timed.
    counted.jobs.push_back(counted.Chain(kind, options.lineLengths[1]));
    counted.jobs.push_back(counted.Chain(kind, options.lineLengths.back()));
  }
  counted.jobs.push_back(counted.Join(options.joinListSizes.front()));
  counted.jobs.push_back(counted.Join(options.joinListSizes.back()));
  return counted;
}

bool Report(const Settings& settings, const Figures& figures) {
  const BenchOptions& options = settings.options;
  for (const std::string& name : Needed(options)) {
    if (!figures.Has(name)) {
      std::printf("\nNo figures: %s did not run.\n", name.c_str());
      return false;
    }
  }

  // Instructions first: they take a while under callgrind.
  const CountedJobs counted = MakeCountedJobs(options);
  std::map<std::string, double> instructions;
  std::string failure;
  bool counting = true;
  if (options.smoke) {
    counting = false;
    if (!RunJobsNatively(settings.counter, counted.jobs, &failure)) {
      std::printf("\nThe instruction driver failed: %s\n", failure.c_str());
      return false;
    }
  } else if (settings.valgrind.empty() || settings.counter.empty() ||
             !CountInstructions(settings.valgrind, settings.counter,
                                counted.jobs, &instructions, &failure)) {
    counting = false;
    std::printf("\nNo instruction counts (valgrind is needed): %s\n",
                failure.empty() ? "valgrind not found" : failure.c_str());
  }

  std::printf(
      "\nReplay, per line (time: best of %d; instructions: callgrind):\n",
      options.repetitions * options.rounds);
  std::vector<PlotPoint> replayPoints;
  double worstFloorMultiple = 0;
  double floorAtLargest = 0;
  for (int64_t users : options.replayUsers) {
    const double replay =
        figures.PerUnit("Replay/" + Size(users), kLinesPerPass);
    const double parse = figures.PerUnit("Parse/" + Size(users), kLinesPerPass);
    const double floor = figures.PerUnit("Floor/" + Size(users), kLinesPerPass);
    std::printf(
        "  %8s users: replay %7.1f ns  parse %6.1f ns  floor %6.2f ns  "
        "replay/floor %5.1f",
        Size(users).c_str(), replay, parse, floor, replay / floor);
    if (counting && instructions.count(counted.Replay(users)) != 0) {
      const double replayInstructions = instructions.at(counted.Replay(users));
      const double floorInstructions = instructions.at(counted.Floor(users));
      std::printf(
          "  |  replay %6.0f instructions  floor %5.0f  replay/floor %5.2f",
          replayInstructions, floorInstructions,
          replayInstructions / floorInstructions);
    }
    std::printf("\n");
    replayPoints.push_back({static_cast<double>(users), replay});
    worstFloorMultiple = std::max(worstFloorMultiple, replay / floor);
    floorAtLargest = floor;
  }
  double worstReplayInstructions = 0;
  for (int64_t users : options.countedReplayUsers) {
    if (!counting) break;
    worstReplayInstructions = std::max(worstReplayInstructions,
                                       instructions.at(counted.Replay(users)));
  }

  std::printf("\nResponder chain and abuse check, nanoseconds per line:\n");
  const std::string from = std::to_string(options.lineLengths[1]);
  const std::string to = std::to_string(options.lineLengths.back());
  double worstChainInstructionGrowth = 0;
  for (const std::string& kind : ResponderLineKinds()) {
    std::printf("  %-10s", kind.c_str());
    for (int64_t length : options.lineLengths) {
      const std::string suffix = "/" + kind + "/" + std::to_string(length);
      std::printf("  %lld: chain %7.0f abuse %7.0f",
                  static_cast<long long>(length),
                  figures.Best("ResponderChain" + suffix),
                  figures.Best("IsAbusive" + suffix));
    }
    const double growth = figures.Best("ResponderChain/" + kind + "/" + to) /
                          figures.Best("ResponderChain/" + kind + "/" + from);
    std::printf("  %s/%s: %.2f in time", to.c_str(), from.c_str(), growth);
    if (counting) {
      const double shortLine =
          instructions.at(counted.Chain(kind, options.lineLengths[1]));
      const double longLine =
          instructions.at(counted.Chain(kind, options.lineLengths.back()));
      std::printf(", %.2f in instructions (%.0f and %.0f)",
                  longLine / shortLine, shortLine, longLine);
      worstChainInstructionGrowth =
          std::max(worstChainInstructionGrowth, longLine / shortLine);
    }
    std::printf("\n");
  }

  std::printf(
      "\nA line of talk of %lld characters with a %zu-line answers file, "
      "nanoseconds:\n",
      static_cast<long long>(options.lineLengths.back()), kOwnerAnswerLines);
  std::map<std::string, double> worstOwnerAnswers;
  for (const std::string& kind : ResponderLineKinds()) {
    const double none = figures.Best(OwnerAnswersName(options, "none", kind));
    std::printf("  %-10s  no file %6.0f", kind.c_str(), none);
    for (const std::string& file : OwnerAnswersFiles()) {
      if (file == "none") continue;
      const double with = figures.Best(OwnerAnswersName(options, file, kind));
      std::printf("  %s %7.0f (%.2f times)", file.c_str(), with, with / none);
      worstOwnerAnswers[file] = std::max(worstOwnerAnswers[file], with / none);
    }
    std::printf("\n");
  }

  std::printf("\nLevelOf, nanoseconds:");
  for (int64_t count : options.patternCounts) {
    std::printf("  %lld patterns %.0f", static_cast<long long>(count),
                figures.Best("LevelOf/" + Size(count)));
  }
  std::printf("\nA join, by whole names on the access list, nanoseconds:");
  std::vector<PlotPoint> joinPoints;
  for (int64_t names : options.joinListSizes) {
    const double join = figures.PerUnit("Join/" + Size(names), kJoinsPerPass);
    std::printf("  %lld: %.0f", static_cast<long long>(names), join);
    joinPoints.push_back({static_cast<double>(names), join});
  }
  if (counting) {
    std::printf("\n  instructions: %lld names %.0f, %lld names %.0f",
                static_cast<long long>(options.joinListSizes.front()),
                instructions.at(counted.Join(options.joinListSizes.front())),
                static_cast<long long>(options.joinListSizes.back()),
                instructions.at(counted.Join(options.joinListSizes.back())));
  }
  const std::string load = "LoadUserList/" + Size(options.userListFileLines);
  const double loadMilliseconds = figures.Best(load) / 1e6;
  std::printf("\nLoading a user list file of %lld lines: %.1f ms\n",
              static_cast<long long>(options.userListFileLines),
              loadMilliseconds);
  const std::vector<TargetFigure> busyTargets = ReportBusyChannel(
      options, [&figures](const std::string& name, const std::string& counter) {
        return figures.Counter(name, counter);
      });
  double endToEndRatio = 0;
  const bool endToEnd = ReportEndToEnd(options, settings.bot, &endToEndRatio);
  std::printf("\n");

  if (!settings.plotPath.empty()) {
    PlotPanel replayPanel;
    replayPanel.title = "Replay: cost per line against users";
    replayPanel.xTitle = "Users in the roster and the seen list";
    replayPanel.yTitle = "ns per line";
    replayPanel.seriesName = "replay";
    replayPanel.points = replayPoints;
    replayPanel.limitRatio = kReplayGrowthLimit;
    replayPanel.floorName = "floor";
    replayPanel.floor = floorAtLargest;
    PlotPanel joinPanel;
    joinPanel.title = "A join against the access list";
    joinPanel.xTitle = "Whole names on the access list";
    joinPanel.yTitle = "ns per join";
    joinPanel.seriesName = "join";
    joinPanel.points = joinPoints;
    joinPanel.limitRatio = kJoinGrowthLimit;
    if (WritePlot(settings.plotPath, {replayPanel, joinPanel})) {
      std::printf("plot %s\n", settings.plotPath.c_str());
    } else {
      std::printf("plot %s could not be written\n", settings.plotPath.c_str());
    }
  }

  const std::string smallest = Size(options.replayUsers.front());
  const std::string largest = Size(options.replayUsers.back());
  const double growth = figures.PerUnit("Replay/" + largest, kLinesPerPass) /
                        figures.PerUnit("Replay/" + smallest, kLinesPerPass);
  const std::string fewest = Size(options.joinListSizes.front());
  const std::string most = Size(options.joinListSizes.back());
  const double joinGrowth = figures.PerUnit("Join/" + most, kJoinsPerPass) /
                            figures.PerUnit("Join/" + fewest, kJoinsPerPass);
  const double heap = figures.Counter("SeenListHeap/" + Size(options.heapUsers),
                                      kHeapBytesPerUser);
  const std::string chainTarget = Format(
      "responder_chain_%s_vs_%s_chars_instructions", to.c_str(), from.c_str());
  bool ok = true;
  if (counting) {
    ok &= Target("replay_instructions_per_line", worstReplayInstructions,
                 kReplayInstructionsLimit);
  } else {
    ok &= Missing("replay_instructions_per_line", kReplayInstructionsLimit);
  }
  ok &= Target("replay_vs_floor_time", worstFloorMultiple,
               kFloorMultipleTimeLimit);
  ok &= Target("replay_" + largest + "_users_vs_" + smallest, growth,
               kReplayGrowthLimit);
  ok &= Target("join_" + most + "_names_vs_" + fewest, joinGrowth,
               kJoinGrowthLimit);
  ok &= Target("heap_bytes_per_seen_user_at_" + Size(options.heapUsers), heap,
               kHeapPerUserLimit);
  ok &=
      Target("load_user_list_" + Size(options.userListFileLines) + "_lines_ms",
             loadMilliseconds, kLoadMillisecondsLimit);
  if (counting) {
    ok &= Target(chainTarget, worstChainInstructionGrowth,
                 kChainGrowthInstructionsLimit);
  } else {
    ok &= Missing(chainTarget, kChainGrowthInstructionsLimit);
  }
  for (const auto& [file, limit] :
       {std::pair{"ordinary", kOrdinaryAnswersTimeLimit},
        std::pair{"worst", kWorstAnswersTimeLimit}}) {
    ok &= Target(Format("owner_answers_%zu_%s_lines_vs_none_time",
                        kOwnerAnswerLines, file),
                 worstOwnerAnswers[file], limit);
  }
  for (const TargetFigure& target : busyTargets) {
    ok &= Target(target.name, target.value, target.limit);
  }
  if (endToEnd) {
    ok &= Target(kEndToEndTarget, endToEndRatio, kEndToEndLimit);
  } else {
    ok &= Missing(kEndToEndTarget, kEndToEndLimit);
  }
  // The smoke run judges no figure, but everything must have run.
  return options.smoke ? endToEnd : ok;
}

}  // namespace

}  // namespace vex::bench

int main(int argc, char** argv) {
  using namespace vex::bench;
  bool smoke = false;
  Settings settings;
  // Our own flags out first; the rest are the library's.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    auto value = [&](const char* flag, std::string* into) {
      const size_t length = std::strlen(flag);
      if (std::strncmp(argv[i], flag, length) != 0) return false;
      *into = argv[i] + length;
      return true;
    };
    if (std::strcmp(argv[i], "--vex_smoke") == 0) {
      smoke = true;
    } else if (!value("--vex_plot=", &settings.plotPath) &&
               !value("--vex_valgrind=", &settings.valgrind) &&
               !value("--vex_counter=", &settings.counter) &&
               !value("--vex_bot=", &settings.bot)) {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  settings.options = smoke ? SmokeOptions() : FullOptions();
  RegisterReplayBenchmarks(settings.options);
  RegisterResponderBenchmarks(settings.options);
  RegisterUserListBenchmarks(settings.options);
  RegisterBusyChannelBenchmarks(settings.options);

  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const bool ok = Report(settings, Figures(reporter.measured));
  std::fflush(stdout);
  return ok ? 0 : 1;
}
