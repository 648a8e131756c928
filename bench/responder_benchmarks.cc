// Benchmark 3: the abuse check and the whole responder chain on lines of
// growing length, ordinary ones and the matcher's worst cases.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/benchmarks.h"
#include "bench/bots.h"
#include "bench/event_mix.h"
#include "conversation/responders.h"
#include "core/format.h"

namespace vex::bench {

namespace {

// A line must be what its kind says, or the benchmark measures something
// else: only the abusive kind may trip the abuse check.
void CheckLine(const std::string& kind, const std::string& line,
               size_t length) {
  const bool abusive = IsAbusive(line.c_str()) != 0;
  if (line.size() != length || abusive != (kind == "abusive")) {
    std::fprintf(stderr, "bad %s line of %zu characters: [%s]\n", kind.c_str(),
                 length, line.c_str());
    std::abort();
  }
}

void BM_IsAbusive(benchmark::State& state, std::string kind, size_t length) {
  const std::string line = MakeResponderLine(kind, length);
  CheckLine(kind, line, length);
  for (auto _ : state) benchmark::DoNotOptimize(IsAbusive(line.c_str()));
}

// ChatBot::OnTalk on a whisper that passes every gate: the normalisation and
// the five responders, their reply sent. The bot holds operator rights, so
// an abusive line costs a ban and changes nothing for the next one.
void BM_ResponderChain(benchmark::State& state, std::string kind,
                       size_t length) {
  const std::string line = MakeResponderLine(kind, length);
  CheckLine(kind, line, length);
  TalkBot bot;
  for (auto _ : state) benchmark::DoNotOptimize(bot.Whisper(line));
}

}  // namespace

void RegisterResponderBenchmarks(const BenchOptions& options) {
  // In rounds, as the replay: the ratio of two lengths must not rest on one
  // repetition that other work on the machine slowed down. Half the time per
  // repetition keeps the run about as long.
  for (int round = 0; round < options.rounds; ++round) {
    for (const std::string& kind : ResponderLineKinds()) {
      for (int64_t length : options.lineLengths) {
        const std::string suffix =
            Format("/%s/%lld", kind.c_str(), static_cast<long long>(length));
        benchmark::RegisterBenchmark(("IsAbusive" + suffix).c_str(),
                                     &BM_IsAbusive, kind,
                                     static_cast<size_t>(length))
            ->MinTime(options.minTime / 2)
            ->Repetitions(options.repetitions);
        benchmark::RegisterBenchmark(("ResponderChain" + suffix).c_str(),
                                     &BM_ResponderChain, kind,
                                     static_cast<size_t>(length))
            ->MinTime(options.minTime / 2)
            ->Repetitions(options.repetitions);
      }
    }
  }
}

}  // namespace vex::bench
