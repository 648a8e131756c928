#ifndef VEX_BENCH_BUSY_CHANNEL_H_
#define VEX_BENCH_BUSY_CHANNEL_H_

#include <cstdint>

namespace vex::bench {

// A busy channel as its owner sees it: a whole bot, set up from a
// configuration file and a user list as at start-up, with operator rights
// in a crowded channel, driven event by event on the fake clock. What it
// measures is simulated time, not the time the machine takes.
struct BusyChannelScenario {
  int64_t users = 1000;   // in the channel besides the bot and the master
  int talkPerSecond = 1;  // lines of channel talk, a fifth of them for the bot
  int64_t seconds = 600;  // of traffic; then the bot sends what it still holds
  bool quota = false;     // the bot configured with "quota = 4 5 40 160"
  // A wave of shitlisted users joining one after another, besides the one
  // every 10 seconds; none when 0.
  int64_t waveJoins = 0;
  int64_t waveStart = 60;  // second
  int waveJoinsPerSecond = 10;
};

// Nearest-rank percentiles of latencies in simulated seconds; what never
// happened counts as infinitely late.
struct Latencies {
  double p50 = 0;
  double p99 = 0;
};

struct BusyChannelFigures {
  // A master's whispered command to the first line that answers it.
  Latencies commands;
  // Those commands given while the wave's bans were still going out.
  Latencies waveCommands;
  // A shitlisted user's join to his ban leaving, one at a time and in the
  // wave.
  Latencies bans;
  Latencies waveBans;
  int64_t bansDropped = 0;  // bans that never left
  int64_t talkLines = 0;
  int64_t addressedLines = 0;  // talk meant for the bot, which it answers
  int64_t talkReplies = 0;     // small talk sent: replies and emotes
};

BusyChannelFigures RunBusyChannel(const BusyChannelScenario& scenario);

}  // namespace vex::bench

#endif  // VEX_BENCH_BUSY_CHANNEL_H_
