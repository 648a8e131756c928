/*
 * Fills in the sizes of the full run and of the smoke run; main picks one, registers the
 * benchmarks from it and later rebuilds their names from the same values to look up the figures.
 */
#include "bench/benchmarks.h"

namespace vex::bench {

BenchOptions FullOptions() {
  BenchOptions options;
  options.replayUsers = {10, 1000, 100000, 1000000};
  options.countedReplayUsers = {10, 100000};
  // The chain's growth is taken from the second length to the last, so at least two are needed:
  // here 255 / 64, about 4, against a limit of 4.5.
  options.lineLengths = {16, 64, 128, 255};
  options.patternCounts = {10, 100, 1000};
  options.joinListSizes = {10, 100, 1000, 10000, 100000};
  options.userListFileLines = 100000;
  options.heapUsers = 1000000;
  options.busyUsers = 1000;
  options.busySeconds = 600;
  options.busyTalkRates = {1, 10, 100};
  options.busyWaveJoins = 300;
  // About a million lines a run.
  options.endToEndPasses = 128;
  options.endToEndRepetitions = 3;
  options.repetitions = 3;
  options.rounds = 3;
  options.minTime = 0.2;
  return options;
}

BenchOptions SmokeOptions() {
  BenchOptions options;
  options.smoke = true;
  options.replayUsers = {10, 1000};
  options.countedReplayUsers = {10};
  options.lineLengths = {16, 64, 255};
  options.patternCounts = {10, 100};
  options.joinListSizes = {10, 1000};
  options.userListFileLines = 1000;
  options.heapUsers = 10000;
  options.busyUsers = 200;
  options.busySeconds = 60;
  options.busyTalkRates = {1, 10, 100};
  options.busyWaveJoins = 30;
  options.endToEndPasses = 2;
  // rounds and endToEndRepetitions keep their default of 1.
  options.repetitions = 1;
  options.minTime = 0.001;
  return options;
}

}  // namespace vex::bench
