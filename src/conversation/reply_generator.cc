#include "conversation/reply_generator.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vex {
namespace {

constexpr int32_t kInitialIndexState = 872978;
constexpr int32_t kInitialHighState = 518652;
constexpr int32_t kInitialLowState = 226543;

constexpr int32_t kIndexModulus = 1334025;
constexpr int32_t kHighModulus = 1519572;
constexpr int32_t kLowModulus = 1329657;

constexpr int kTableSize = 97;

// The pool the first values are drawn from. Words 0 to 7 are the documented
// start-up words; words 8 to 96 were drawn once from a seeded generator and
// frozen here, because the bot must make the same choices in the same order
// in every run and every build. Every word is below 2^31.
constexpr uint32_t kInitialShuffleTable[kTableSize] = {
    1059301927u, 556254465u,  206610184u,  1149150814u, 1073452261u,
    2079648074u, 648659266u,  569081795u,  273190432u,  718076527u,
    866986157u,  925792959u,  1615715051u, 635182802u,  305825750u,
    1053133418u, 1037419103u, 559119301u,  1509736054u, 2821875u,
    2104390585u, 607066867u,  1493585083u, 667802995u,  685738312u,
    1990546722u, 390168999u,  1892066889u, 1002621998u, 173886159u,
    1209360959u, 836229150u,  1777953656u, 324308452u,  1880712641u,
    1760817326u, 97068213u,   1076624797u, 189442672u,  763395642u,
    551636656u,  507127461u,  321018178u,  1228800317u, 100039757u,
    369320547u,  399075883u,  2012461836u, 706180764u,  538921395u,
    1502606516u, 2139766858u, 2041502308u, 360168676u,  1263704981u,
    1494231936u, 1504466270u, 44520936u,   1761314339u, 665392018u,
    1577581689u, 1370813097u, 1265081095u, 1439926121u, 627901316u,
    569894374u,  982154903u,  199974233u,  1295140494u, 1715375791u,
    1061660809u, 981060306u,  154320231u,  1297541693u, 14285781u,
    987128646u,  1606823308u, 1224861928u, 121572554u,  1564431788u,
    767156885u,  951793253u,  1746199127u, 1841335975u, 470007285u,
    1685484288u, 648154137u,  1468337098u, 1260237848u, 507778497u,
    397422715u,  297810612u,  41987352u,   757511237u,  707825402u,
    1002026971u, 258321179u};

}  // namespace

ReplyGenerator::ReplyGenerator()
    : indexState(kInitialIndexState),
      highState(kInitialHighState),
      lowState(kInitialLowState) {
  std::copy(std::begin(kInitialShuffleTable), std::end(kInitialShuffleTable),
            shuffleTable);
}

uint32_t ReplyGenerator::NextRandom() {
  ++draws_;
  // While the states stay inside their moduli no product reaches 2^31; the
  // 64-bit intermediates only keep a state planted outside them defined.
  indexState = static_cast<int32_t>((int64_t{indexState} * 1156 + 312342) %
                                    kIndexModulus);
  const int position =
      static_cast<int>(int64_t{indexState} * kTableSize / kIndexModulus);
  const uint32_t result = shuffleTable[position];

  highState =
      static_cast<int32_t>((int64_t{highState} * 1366 + 827291) % kHighModulus);
  lowState =
      static_cast<int32_t>((int64_t{lowState} * 1156 + 198273) % kLowModulus);
  // High generator fills bits 13..30, low generator bits 0..17, so the word
  // stays below 2^31.
  shuffleTable[position] = (static_cast<uint32_t>(highState & 0x3FFFF) << 13) ^
                           (static_cast<uint32_t>(lowState) >> 3);
  return result;
}

int ReplyGenerator::RandomBelow(int n) {
  const uint64_t r = NextRandom();
  // Integer form of n * (r / 2^31) truncated; exact for r < 2^31.
  return static_cast<int>((static_cast<uint64_t>(n) * r) >> 31);
}

ReplyGenerator& TheReplyGenerator() {
  // Built on first use, so no other static's initialisation can see it
  // half-made.
  static ReplyGenerator generator;
  return generator;
}

int RandomBelow(int n) { return TheReplyGenerator().RandomBelow(n); }

}  // namespace vex
