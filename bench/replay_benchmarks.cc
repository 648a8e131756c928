// Benchmarks 1 and 2: the event mix replayed through a whole bot, and the
// floor under it, the same bytes only cut into lines and their codes read.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/bots.h"
#include "bench/event_mix.h"
#include "core/chat_event.h"
#include "core/format.h"

namespace vex::bench {

namespace {

// The bot of the size being measured; one at a time, since the largest
// holds two lists of a million users.
ReplayBot& BotWithUsers(int64_t users) {
  static std::unique_ptr<ReplayBot> bot;
  if (!bot || bot->users() != users) {
    bot.reset();
    bot = std::make_unique<ReplayBot>(users);
    bot->Replay();  // once untimed, so that every timed pass is alike
  }
  return *bot;
}

// The lines cut as in a replay and split into their fields, nothing more:
// the share of the parse in a replay.
void BM_Parse(benchmark::State& state, int64_t users) {
  const EventMix& mix = BotWithUsers(users).mix();
  EventFields fields;
  char line[2048];
  for (auto _ : state) {
    const char* p = mix.bytes.data();
    const char* const end = p + mix.bytes.size();
    while (p < end) {
      const char* lineEnd =
          static_cast<const char*>(std::memchr(p, '\n', end - p));
      const size_t length = static_cast<size_t>(lineEnd - p);
      std::memcpy(line, p, length);
      line[length] = '\0';
      ParseEventLine(line, &fields);
      benchmark::DoNotOptimize(fields.code);
      p = lineEnd + 1;
    }
  }
  state.counters[kLinesPerPass] = static_cast<double>(mix.lines);
}

void BM_Floor(benchmark::State& state, int64_t users) {
  const EventMix& mix = BotWithUsers(users).mix();
  for (auto _ : state) {
    benchmark::DoNotOptimize(CutAndReadCodes(mix.bytes));
  }
  state.counters[kLinesPerPass] = static_cast<double>(mix.lines);
}

void BM_Replay(benchmark::State& state, int64_t users) {
  ReplayBot& bot = BotWithUsers(users);
  for (auto _ : state) bot.Replay();
  state.counters[kLinesPerPass] = static_cast<double>(bot.mix().lines);
}

}  // namespace

void RegisterReplayBenchmarks(const BenchOptions& options) {
  // Several rounds over all sizes, so that a burst of other work on the
  // machine spoils at most one round of a size; the figures take the best.
  for (int round = 0; round < options.rounds; ++round) {
    for (int64_t users : options.replayUsers) {
      const std::string suffix = Format("/%lld", static_cast<long long>(users));
      for (auto [name, function] :
           {std::pair{"Floor", &BM_Floor}, std::pair{"Parse", &BM_Parse},
            std::pair{"Replay", &BM_Replay}}) {
        benchmark::RegisterBenchmark((name + suffix).c_str(), function, users)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(options.minTime)
            ->Repetitions(options.repetitions);
      }
    }
  }
}

}  // namespace vex::bench
