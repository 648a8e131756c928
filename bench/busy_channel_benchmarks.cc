// Benchmark 6: what the owner of a bot in a busy channel feels, in simulated
// seconds: how long a validated master waits for the answer to a command
// and a shitlisted user for his ban, while the channel talks at 1, 10 and
// 100 lines a second, with and without the server's quota, and in a wave
// of shitlisted joins.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/busy_channel.h"
#include "core/format.h"

namespace vex::bench {

namespace {

// The most seconds that the p99 of a master's wait and of a join's ban may
// take, without a quota and with one (which lets fewer lines out).
constexpr double kLimitWithoutQuota = 4;
constexpr double kLimitWithQuota = 7;
// The channel's talk during the wave.
constexpr int64_t kWaveTalkRate = 10;

constexpr char kCommandP50[] = "command_p50_s";
constexpr char kCommandP99[] = "command_p99_s";
constexpr char kBanP50[] = "ban_p50_s";
constexpr char kBanP99[] = "ban_p99_s";
constexpr char kBansDropped[] = "bans_dropped";
constexpr char kTalkLines[] = "talk_lines";
constexpr char kAddressedLines[] = "addressed_lines";
constexpr char kTalkReplies[] = "talk_replies";

std::string RunName(bool wave, int64_t rate, bool quota) {
  return Format("%s/%lld/%s", wave ? "BusyWave" : "BusyChannel",
                static_cast<long long>(rate), quota ? "quota" : "no-quota");
}

BusyChannelScenario ScenarioOf(const BenchOptions& options, bool wave,
                               int64_t rate, bool quota) {
  BusyChannelScenario scenario;
  scenario.users = options.busyUsers;
  scenario.seconds = options.busySeconds;
  scenario.talkPerSecond = static_cast<int>(rate);
  scenario.quota = quota;
  if (wave) {
    scenario.waveJoins = options.busyWaveJoins;
    scenario.waveStart = options.busySeconds / 10;
  }
  return scenario;
}

// One run is all it takes: the figures are simulated seconds, the same in
// every run. In the wave the latencies are the wave's own: its bans, and
// the commands given while they went out.
void BM_BusyChannel(benchmark::State& state, BusyChannelScenario scenario) {
  BusyChannelFigures figures;
  for (auto _ : state) figures = RunBusyChannel(scenario);
  const bool wave = scenario.waveJoins > 0;
  const Latencies& commands = wave ? figures.waveCommands : figures.commands;
  const Latencies& bans = wave ? figures.waveBans : figures.bans;
  state.counters[kCommandP50] = commands.p50;
  state.counters[kCommandP99] = commands.p99;
  state.counters[kBanP50] = bans.p50;
  state.counters[kBanP99] = bans.p99;
  state.counters[kBansDropped] = static_cast<double>(figures.bansDropped);
  state.counters[kTalkLines] = static_cast<double>(figures.talkLines);
  state.counters[kAddressedLines] = static_cast<double>(figures.addressedLines);
  state.counters[kTalkReplies] = static_cast<double>(figures.talkReplies);
}

struct Run {
  bool wave;
  int64_t rate;
  bool quota;
};

std::vector<Run> Runs(const BenchOptions& options) {
  std::vector<Run> runs;
  for (int64_t rate : options.busyTalkRates) {
    for (bool quota : {false, true}) runs.push_back({false, rate, quota});
  }
  for (bool quota : {false, true}) runs.push_back({true, kWaveTalkRate, quota});
  return runs;
}

std::string Shown(double seconds) {
  return std::isinf(seconds) ? "never" : Format("%.2f", seconds);
}

}  // namespace

void RegisterBusyChannelBenchmarks(const BenchOptions& options) {
  for (const Run& run : Runs(options)) {
    benchmark::RegisterBenchmark(
        RunName(run.wave, run.rate, run.quota).c_str(), &BM_BusyChannel,
        ScenarioOf(options, run.wave, run.rate, run.quota))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);
  }
}

std::vector<std::string> BusyChannelBenchmarkNames(
    const BenchOptions& options) {
  std::vector<std::string> names;
  for (const Run& run : Runs(options)) {
    names.push_back(RunName(run.wave, run.rate, run.quota));
  }
  return names;
}

std::vector<TargetFigure> ReportBusyChannel(const BenchOptions& options,
                                            const CounterOf& counterOf) {
  std::printf(
      "\nBusy channel: %lld users, %lld simulated seconds of traffic; "
      "simulated seconds from a master's command to its first answer and "
      "from a shitlisted join to its ban (the wave: its bans, and the "
      "commands given while they went out):\n",
      static_cast<long long>(options.busyUsers),
      static_cast<long long>(options.busySeconds));
  std::printf("  %-32s %8s %8s %8s %8s %8s %8s %8s %8s\n", "run", "cmd p50",
              "p99", "ban p50", "p99", "dropped", "talk", "for bot", "replies");
  std::vector<TargetFigure> targets;
  for (const Run& run : Runs(options)) {
    const std::string name = RunName(run.wave, run.rate, run.quota);
    auto counter = [&](const char* which) { return counterOf(name, which); };
    std::string label =
        Format("%lld line%s/s", static_cast<long long>(run.rate),
               run.rate == 1 ? "" : "s");
    if (run.wave) {
      label =
          Format("wave of %lld, %s",
                 static_cast<long long>(options.busyWaveJoins), label.c_str());
    }
    if (run.quota) label += ", quota";
    std::printf(
        "  %-32s %8s %8s %8s %8s %8.0f %8.0f %8.0f %8.0f\n", label.c_str(),
        Shown(counter(kCommandP50)).c_str(),
        Shown(counter(kCommandP99)).c_str(), Shown(counter(kBanP50)).c_str(),
        Shown(counter(kBanP99)).c_str(), counter(kBansDropped),
        counter(kTalkLines), counter(kAddressedLines), counter(kTalkReplies));
    const double limit = run.quota ? kLimitWithQuota : kLimitWithoutQuota;
    const std::string prefix =
        (run.wave
             ? std::string("busy_wave")
             : Format("busy_%lld_lines", static_cast<long long>(run.rate))) +
        (run.quota ? "_quota" : "");
    targets.push_back({prefix + "_command_p99_s", counter(kCommandP99), limit});
    if (run.wave) {
      targets.push_back({prefix + "_bans_dropped", counter(kBansDropped), 0});
    } else {
      targets.push_back({prefix + "_ban_p99_s", counter(kBanP99), limit});
    }
  }
  return targets;
}

}  // namespace vex::bench
