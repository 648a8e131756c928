// Runs pieces of the benchmarks' work under callgrind so that their cost can
// be counted in instructions, which other work on the machine cannot change:
//
//   valgrind --tool=callgrind --instr-atstart=no
//            --callgrind-out-file=DIR/counts vex_instruction_counts JOB...
//
// A job is KIND:SIZE:REPEATS, one of
//   replay:USERS:PASSES    passes of the event mix through ReplayBot(USERS)
//   floor:USERS:PASSES     the same bytes only cut into lines, codes read
//   chain:KIND/LENGTH:N    N whispers of a responder line through TalkBot
//   join:NAMES:N           N rounds of 1,000 joins with NAMES whole names
//                          on the access list (the leaves not counted)
// Each job's work is counted from a warm start (one untimed round first),
// callgrind dumps it under the job's name, and the program prints
// "units JOB COUNT": the lines, whispers or joins that the count covers.
// Without valgrind the jobs run all the same and nothing is counted.

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// Without the header the requests do nothing, and the dump's name is
// unused.
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) static_cast<void>(name)
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bots.h"
#include "bench/event_mix.h"

namespace vex::bench {

namespace {

constexpr size_t kJoiners = 1000;

struct Job {
  std::string kind;
  std::string size;
  long repeats = 0;
};

bool ParseJob(const std::string& text, Job* job) {
  const size_t first = text.find(':');
  const size_t second = text.rfind(':');
  if (first == std::string::npos || second == first) return false;
  job->kind = text.substr(0, first);
  job->size = text.substr(first + 1, second - first - 1);
  job->repeats = std::strtol(text.c_str() + second + 1, nullptr, 10);
  return job->repeats > 0 && !job->size.empty();
}

// Counts `work` run `repeats` times, after one uncounted run.
template <typename Work>
void Count(const std::string& name, long repeats, Work work) {
  CALLGRIND_START_INSTRUMENTATION;
  work();
  CALLGRIND_ZERO_STATS;
  for (long i = 0; i < repeats; ++i) work();
  CALLGRIND_DUMP_STATS_AT(name.c_str());
  CALLGRIND_STOP_INSTRUMENTATION;
}

bool RunJob(const std::string& name, const Job& job) {
  long units = 0;
  if (job.kind == "replay" || job.kind == "floor") {
    ReplayBot bot(std::atoll(job.size.c_str()));
    units = static_cast<long>(bot.mix().lines) * job.repeats;
    if (job.kind == "replay") {
      Count(name, job.repeats, [&bot] { bot.Replay(); });
    } else {
      volatile int64_t sink = 0;
      Count(name, job.repeats,
            [&bot, &sink] { sink = sink + CutAndReadCodes(bot.mix().bytes); });
    }
  } else if (job.kind == "chain") {
    const size_t slash = job.size.find('/');
    if (slash == std::string::npos) return false;
    const std::string line = MakeResponderLine(
        job.size.substr(0, slash),
        std::strtoul(job.size.c_str() + slash + 1, nullptr, 10));
    TalkBot bot;
    units = job.repeats;
    Count(name, job.repeats, [&bot, &line] { bot.Whisper(line); });
  } else if (job.kind == "join") {
    JoinBot bot(std::atoll(job.size.c_str()), kJoiners);
    units = static_cast<long>(bot.joiners()) * job.repeats;
    // The leaves are part of every round but are not counted.
    Count(name, job.repeats, [&bot] {
      bot.JoinAll();
      CALLGRIND_TOGGLE_COLLECT;
      bot.LeaveAll();
      CALLGRIND_TOGGLE_COLLECT;
    });
  } else {
    return false;
  }
  std::printf("units %s %ld\n", name.c_str(), units);
  return true;
}

}  // namespace

}  // namespace vex::bench

int main(int argc, char** argv) {
  using namespace vex::bench;
  for (int i = 1; i < argc; ++i) {
    Job job;
    if (!ParseJob(argv[i], &job) || !RunJob(argv[i], job)) {
      std::fprintf(stderr, "bad job: %s\n", argv[i]);
      return 2;
    }
  }
  return 0;
}
