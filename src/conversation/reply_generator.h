#ifndef VEX_CONVERSATION_REPLY_GENERATOR_H_
#define VEX_CONVERSATION_REPLY_GENERATOR_H_

#include <cstdint>

namespace vex {

// The bot's source of chance: three linear congruential generators behind a
// shuffle table of 97 words. It starts from fixed data and is never seeded,
// so every run makes the same choices in the same order.
class ReplyGenerator {
 public:
  ReplyGenerator();  // the fixed start-up state

  // A value below 2^31.
  uint32_t NextRandom();
  // An integer in [0, n); n >= 1.
  int RandomBelow(int n);

  // How many values have been drawn since construction.
  uint64_t Draws() const { return draws_; }

  int32_t indexState;
  int32_t highState;
  int32_t lowState;
  uint32_t shuffleTable[97];

 private:
  uint64_t draws_ = 0;
};

// The process-wide generator that the responders draw from.
ReplyGenerator& TheReplyGenerator();

// RandomBelow of the process-wide generator.
int RandomBelow(int n);

}  // namespace vex

#endif  // VEX_CONVERSATION_REPLY_GENERATOR_H_
