#ifndef VEX_BENCH_EVENT_MIX_H_
#define VEX_BENCH_EVENT_MIX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vex::bench {

// The bot's own name in every benchmark.
inline constexpr char kBotName[] = "Robo";

// `count` user names of 8 to 15 characters, distinct even with A-Z folded,
// none of them the bot's. The same seed gives the same names.
std::vector<std::string> MakeUserNames(size_t count, uint32_t seed);

// Server lines as the receive loop gets them, each ending in CR LF.
struct EventMix {
  std::string bytes;
  size_t lines = 0;
};

// A channel's traffic among `users`, who are all present when it starts and
// again when it ends, so that it can be replayed any number of times: users
// shown again, leaving and joining again, flags changing, channel talk
// (mostly among the users, some of it addressed to the bot, now and then
// abusive), whispers to the bot, emotes, and a few server notices. As in a
// real channel, a few users do most of the talking and a thousand regulars
// most of the coming and going; one event in ten is about any user at all.
EventMix MakeEventMix(const std::vector<std::string>& users, size_t lines,
                      uint32_t seed);

// The normalised lines that the responder benchmarks feed to the chain,
// `length` characters each, of one kind:
//   "chatter"    ordinary talk that no responder but the last recognises;
//   "abusive"    ordinary talk that ends in an abusive request;
//   "blanks"     words that many patterns look for, then a long run of
//                blanks, the worst case of the matcher's blank runs;
//   "near-miss"  the words of nearly every pattern, but no blank, which
//                nearly all of them need.
std::string MakeResponderLine(const std::string& kind, size_t length);
const std::vector<std::string>& ResponderLineKinds();

}  // namespace vex::bench

#endif  // VEX_BENCH_EVENT_MIX_H_
