// Benchmarks 4 and 5: the level lookup by pattern, joins against access
// lists of whole names, loading a user list file, and the heap that each
// seen-list user costs.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/bots.h"
#include "bench/event_mix.h"
#include "bench/heap_usage.h"
#include "core/format.h"
#include "support/fake_platform.h"
#include "users/user_list.h"
#include "users/user_list_file.h"

namespace vex::bench {

namespace {

// An access list as owners write them: mostly whole names, some with
// wildcards, a shitlist at level 0.
std::vector<std::string> MakePatterns(size_t count) {
  std::vector<std::string> patterns = MakeUserNames(count, 77);
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (i % 10 == 3) {
      std::string wild(1, '*');
      wild.append(patterns[i], 2);
      wild += '*';
      patterns[i] = wild;
    }
    if (i % 10 == 7) patterns[i].back() = '?';
  }
  return patterns;
}

// Whom no pattern names, the usual case: every pattern is tried.
void BM_LevelOf(benchmark::State& state, int64_t count) {
  testing::FakePlatform clock;
  UserList accessList(clock);
  const std::vector<std::string> patterns =
      MakePatterns(static_cast<size_t>(count));
  for (size_t i = 0; i < patterns.size(); ++i) {
    accessList.Add(patterns[i], 0, i % 4 == 0 ? 0 : 75);
  }
  const std::string stranger = "Wanderer_42";
  for (auto _ : state) benchmark::DoNotOptimize(accessList.LevelOf(stranger));
}

constexpr size_t kJoiners = 1000;

// The bot of the access-list size being measured, one at a time.
JoinBot& BotWithNames(int64_t names) {
  static std::unique_ptr<JoinBot> bot;
  if (!bot || bot->plainNames() != names) {
    bot.reset();
    bot = std::make_unique<JoinBot>(names, kJoiners);
    // Once untimed, so that every joiner is in the seen list already, as
    // in every timed pass.
    bot->JoinAll();
    bot->LeaveAll();
  }
  return *bot;
}

// A thousand users join a channel whose bot holds operator rights, so that
// each join asks the access list for the user's level; they leave again
// untimed.
void BM_Join(benchmark::State& state, int64_t names) {
  JoinBot& bot = BotWithNames(names);
  for (auto _ : state) {
    bot.JoinAll();
    state.PauseTiming();
    bot.LeaveAll();
    state.ResumeTiming();
  }
  state.counters[kJoinsPerPass] = static_cast<double>(bot.joiners());
}

void BM_LoadUserList(benchmark::State& state, int64_t lines) {
  char path[] = "/tmp/vex-bench-users-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) std::abort();
  std::string contents = ";\r\n; users.lst ~ User Access list.\r\n;\r\n";
  for (const std::string& pattern : MakePatterns(static_cast<size_t>(lines))) {
    contents += Format("%s %d\r\n", pattern.c_str(), 75);
  }
  if (write(fd, contents.data(), contents.size()) !=
      static_cast<ssize_t>(contents.size())) {
    std::abort();
  }
  close(fd);
  testing::FakePlatform clock;
  for (auto _ : state) {
    UserList list(clock);
    if (!LoadUserList(list, path, nullptr, nullptr)) std::abort();
    benchmark::DoNotOptimize(list.Count());
  }
  unlink(path);
}

// Heap per user of a seen list filled through Add, the names already made.
void BM_SeenListHeap(benchmark::State& state, int64_t users) {
  const std::vector<std::string> names =
      MakeUserNames(static_cast<size_t>(users), 4242);
  testing::FakePlatform clock;
  double perUser = 0;
  for (auto _ : state) {
    const size_t before = HeapBytesInUse();
    UserList seenList(clock);
    for (const std::string& name : names) seenList.Add(name, 0x10, 50);
    const size_t after = HeapBytesInUse();
    perUser = static_cast<double>(after - before) / static_cast<double>(users);
    benchmark::DoNotOptimize(seenList.Count());
  }
  state.counters[kHeapBytesPerUser] = perUser;
}

}  // namespace

void RegisterUserListBenchmarks(const BenchOptions& options) {
  // In rounds, as the replay: the ratio of two sizes must not rest on one
  // repetition that other work on the machine slowed down.
  for (int round = 0; round < options.rounds; ++round) {
    for (int64_t names : options.joinListSizes) {
      benchmark::RegisterBenchmark(
          Format("Join/%lld", static_cast<long long>(names)).c_str(), &BM_Join,
          names)
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(options.minTime)
          ->Repetitions(options.repetitions);
    }
  }
  for (int64_t count : options.patternCounts) {
    benchmark::RegisterBenchmark(
        Format("LevelOf/%lld", static_cast<long long>(count)).c_str(),
        &BM_LevelOf, count)
        ->MinTime(options.minTime)
        ->Repetitions(options.repetitions);
  }
  benchmark::RegisterBenchmark(
      Format("LoadUserList/%lld",
             static_cast<long long>(options.userListFileLines))
          .c_str(),
      &BM_LoadUserList, options.userListFileLines)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(options.minTime)
      ->Repetitions(1);
  benchmark::RegisterBenchmark(
      Format("SeenListHeap/%lld", static_cast<long long>(options.heapUsers))
          .c_str(),
      &BM_SeenListHeap, options.heapUsers)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(1);
}

}  // namespace vex::bench
