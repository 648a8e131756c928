// Benchmark 3: the abuse check and the whole responder chain on lines of
// growing length, ordinary ones and the matcher's worst cases; and the
// chain on the longest lines with a 10,000-line answers file of the
// owner's, an ordinary one and one of the matcher's worst shapes.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

// The owner's answers files, of kOwnerAnswerLines lines.
//
// "ordinary": what an owner writes, many times over: questions and
// phrases about topics, each a made-up word, so that no line of talk
// matches and every line costs the index's search in full.
//
// "worst": every line holds, between two runs of "*e", a stretch that one
// kind of line holds (its longest literal run, which the index finds), and
// ends in a 'q' that none holds: each pattern that the index lets through
// scans the whole line, retrying from every 'e', and fails.
std::string MakeAnswersFile(const std::string& file) {
  std::string text = "; the owner's answers\n";
  if (file == "ordinary") {
    const char* const kSyllables[] = {"ka", "lo",  "mir", "ven", "tho", "ras",
                                      "qu", "del", "ix",  "or",  "bel", "um"};
    const char* const kShapes[] = {
        "what is %s* = %%n: %s is a channel thing.",
        "*who*%s* = Ask the owner about %s, %%n.",
        "*%s rules* = The rules of %s are on the web page.",
        "where*%s* = %s is in the channel Hall.",
        "*tell me about %s* = %s? Whisper the owner.",
        "%s? = Yes, %s."};
    std::mt19937 random(26);
    for (size_t i = 0; i < kOwnerAnswerLines; ++i) {
      std::string topic;
      for (int s = 0; s < 3; ++s) topic += kSyllables[random() % 12];
      topic += std::to_string(i);
      text +=
          Format(kShapes[i % std::size(kShapes)], topic.c_str(), topic.c_str());
      text += '\n';
    }
  } else if (file == "worst") {
    const char* const kStretches[] = {"the new map", "the last patch",
                                      "masturbate; meet", "kiss,me,spank"};
    std::string stars;
    for (int s = 0; s < 8; ++s) stars += "*e";
    for (size_t i = 0; i < kOwnerAnswerLines; ++i) {
      text += Format("%s*%s%s*q%zu = never\n", stars.c_str(),
                     kStretches[i % std::size(kStretches)], stars.c_str(),
                     i % 1000);
    }
  }
  return text;
}

// ResponderChain on a line of `kind` with the answers `file` loaded ("none"
// for no file). The answers never match, so the fallback answers, as
// without a file: what is measured is what the file adds.
void BM_OwnerAnswers(benchmark::State& state, std::string file,
                     std::string kind, size_t length) {
  const std::string line = MakeResponderLine(kind, length);
  CheckLine(kind, line, length);
  TalkBot bot;
  if (file != "none") {
    char directory[] = "/tmp/vex-answers-XXXXXX";
    if (mkdtemp(directory) == nullptr) std::abort();
    const std::string path = std::string(directory) + "/responses.txt";
    std::ofstream(path) << MakeAnswersFile(file);
    const bool read = bot.LoadAnswers(path);
    std::filesystem::remove_all(directory);
    if (!read || bot.answers() != kOwnerAnswerLines) {
      std::fprintf(stderr, "the %s answers file was not read whole\n",
                   file.c_str());
      std::abort();
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(bot.Whisper(line));
}

}  // namespace

const std::vector<std::string>& OwnerAnswersFiles() {
  static const std::vector<std::string> files = {"none", "ordinary", "worst"};
  return files;
}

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
    // The longest lines only: the index's search and the patterns tried
    // cost the most on them.
    for (const std::string& kind : ResponderLineKinds()) {
      for (const std::string& file : OwnerAnswersFiles()) {
        const int64_t length = options.lineLengths.back();
        benchmark::RegisterBenchmark(
            Format("OwnerAnswers/%s/%s/%lld", file.c_str(), kind.c_str(),
                   static_cast<long long>(length))
                .c_str(),
            &BM_OwnerAnswers, file, kind, static_cast<size_t>(length))
            ->MinTime(options.minTime / 2)
            ->Repetitions(options.repetitions);
      }
    }
  }
}

}  // namespace vex::bench
