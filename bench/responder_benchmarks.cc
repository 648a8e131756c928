// Benchmark 3: the abuse check and the whole responder chain on lines of
// growing length, ordinary ones and the matcher's worst cases.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/benchmarks.h"
#include "bench/event_mix.h"
#include "conversation/responders.h"
#include "core/chat_bot.h"
#include "core/format.h"
#include "moderation/command_table.h"
#include "support/fake_platform.h"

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
  SinkPlatform platform;
  CommandTable commands;
  ChatBot bot(platform, commands);
  bot.uniqueName = kBotName;
  bot.sock = platform.OpenSocket();
  platform.AddConnection();
  platform.ConnectSocket(bot.sock, 0, 6112);
  bot.DispatchEvent("1007 CHANNEL \"Main\"");
  bot.DispatchEvent(Format("1001 USER %s 0012 [CHAT]", kBotName).c_str());
  bot.DispatchEvent("1001 USER Ann 0010 [CHAT]");
  const std::string speaker = "Ann";
  std::string text;
  for (auto _ : state) {
    text = line;
    benchmark::DoNotOptimize(bot.OnTalk(speaker, text, 1));
    // Past the flood stamp and the pacing clock: the next line is answered
    // and sent at once, as this one was.
    platform.Advance(10);
  }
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
