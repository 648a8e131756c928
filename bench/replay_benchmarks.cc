// Benchmarks 1 and 2: the event mix replayed through a whole bot, and the
// floor under it, the same bytes only cut into lines and their codes read.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/event_mix.h"
#include "core/chat_bot.h"
#include "core/chat_event.h"
#include "core/format.h"
#include "core/text.h"
#include "moderation/command_handlers.h"
#include "moderation/command_table.h"
#include "support/fake_platform.h"

namespace vex::bench {

namespace {

constexpr size_t kMixLines = 8192;
constexpr uint32_t kNamesSeed = 1532;
constexpr uint32_t kMixSeed = 48;
// A line every three seconds: nobody floods and nothing waits for the pacing
// clock, so every replay of the mix does the same work.
constexpr int64_t kSecondsPerLine = 3;

// A bot, its log closed, in a channel with `users` users who are all in its
// roster and its seen list, holding operator rights so that abuse costs a
// ban rather than a squelch that would change the next replay.
class ReplayBot {
 public:
  explicit ReplayBot(int64_t users)
      : users_(users),
        names_(MakeUserNames(static_cast<size_t>(users), kNamesSeed)),
        mix_(MakeEventMix(names_, kMixLines, kMixSeed)) {
    RegisterCommands(commands_);
    bot_.uniqueName = kBotName;
    bot_.sock = platform_.OpenSocket();
    platform_.AddConnection();
    platform_.ConnectSocket(bot_.sock, 0, 6112);
    for (const char* pattern : {"Owner 100", "*.troll 0", "Admin? 75"}) {
      const char* space = std::strchr(pattern, ' ');
      bot_.AddAccess(std::string_view(pattern, space - pattern), 0,
                     AtoiLike(space + 1));
    }
    Dispatch("1007 CHANNEL \"Main\"\r");
    Dispatch(Format("1001 USER %s 0012 [CHAT]\r", kBotName));
    for (const std::string& name : names_) {
      Dispatch(Format("1001 USER %s 0010 [CHAT]\r", name.c_str()));
    }
  }

  int64_t users() const { return users_; }
  const EventMix& mix() const { return mix_; }

  // One pass over the mix, line by line as the receive loop cuts it.
  void Replay() {
    const char* p = mix_.bytes.data();
    const char* const end = p + mix_.bytes.size();
    while (p < end) {
      const char* lineEnd =
          static_cast<const char*>(std::memchr(p, '\n', end - p));
      const size_t length = static_cast<size_t>(lineEnd - p);
      std::memcpy(line_, p, length);
      line_[length] = '\0';
      if (line_[0] >= '0' && line_[0] <= '9') bot_.DispatchEvent(line_);
      platform_.Advance(kSecondsPerLine);
      bot_.FlushQueue();
      p = lineEnd + 1;
    }
  }

 private:
  void Dispatch(const std::string& line) { bot_.DispatchEvent(line.c_str()); }

  int64_t users_;
  std::vector<std::string> names_;
  EventMix mix_;
  SinkPlatform platform_;
  CommandTable commands_;
  ChatBot bot_{platform_, commands_};
  char line_[2048];
};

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

// What every pass must at least do: find the line ends and read the codes.
int64_t CutAndReadCodes(const std::string& bytes) {
  int64_t sum = 0;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* lineEnd =
        static_cast<const char*>(std::memchr(p, '\n', end - p));
    sum += AtoiLike(p);
    p = lineEnd + 1;
  }
  return sum;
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
