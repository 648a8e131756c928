#include "bench/busy_traffic.h"

#include <iterator>

#include "core/format.h"

namespace vex::bench {

namespace {

constexpr uint32_t kTalkSeed = 23;
constexpr int64_t kJoinEvery = 10;
constexpr int64_t kCommandEvery = 30;
// Offsets within a second, in milliseconds, so that nothing happens at the
// same moment as the talk it falls between.
constexpr int64_t kJoinOffset = 255;
constexpr int64_t kCommandOffset = 505;
constexpr int64_t kWaveOffset = 7;

// Channel talk among the users: never the bot's name, so never for it.
constexpr const char* kChatter[] = {
    "lol",
    "brb",
    "ok",
    "gg all",
    "hello everyone",
    "anyone up for a game?",
    "what time is it",
    "haha that was close",
    "i think the new map is great but the last patch broke the ladder",
    "does anyone know when the tournament starts this weekend?",
    "everyone ready?",
    "nah i'm out for tonight, need to get some sleep before work",
    "Who wants to trade?",
};

// Talk for the bot that its responders always answer: no greeting (a user
// is greeted once) and nothing abusive (that costs a ban).
constexpr const char* kAddressed[] = {
    "robo what time is it",
    "Robo: where is everyone?",
    "how are you, Robo?",
    "robo tell me a joke",
    "i think robo is cool",
    "who are you robo?",
    "robo are you a bot",
    "Robo hug me please",
    "bye robo",
    "robo, do you like this map?",
};

TrafficEvent Talk(TrafficEvent::Kind kind, int64_t at,
                  const std::string& speaker, const char* text) {
  return {kind, at, Format("1005 TALK %s 0010 \"%s\"", speaker.c_str(), text),
          "", false};
}

}  // namespace

BusyTraffic::BusyTraffic(const BusyChannelScenario& scenario,
                         const std::vector<std::string>& users)
    : scenario_(scenario), users_(users), random_(kTalkSeed) {}

std::vector<TrafficEvent> BusyTraffic::Second(int64_t second) {
  std::vector<TrafficEvent> events;
  const int64_t start = second * 1000;
  AddTalk(second, events);
  if (second % kJoinEvery == kJoinEvery / 2) {
    events.push_back(ShitlistedJoin(start + kJoinOffset, false));
  }
  if (second % kCommandEvery == kCommandEvery / 2) {
    events.push_back(Command(start + kCommandOffset));
  }
  const int64_t intoWave = second - scenario_.waveStart;
  const int perSecond = scenario_.waveJoinsPerSecond;
  for (int k = 0; intoWave >= 0 && k < perSecond; ++k) {
    if (intoWave * perSecond + k >= scenario_.waveJoins) break;
    events.push_back(
        ShitlistedJoin(start + kWaveOffset + k * 1000 / perSecond, true));
  }
  return events;
}

void BusyTraffic::AddTalk(int64_t second, std::vector<TrafficEvent>& events) {
  const size_t talkers = users_.size() / 2;
  const size_t addressers = users_.size() * 4 / 10;
  const int perSecond = scenario_.talkPerSecond;
  for (int k = 0; k < perSecond; ++k) {
    const int64_t at = second * 1000 + k * 1000 / perSecond;
    // Every fifth line is for the bot; its speakers take turns, so that
    // none of them floods.
    if (++talkLines_ % 5 == 0) {
      const std::string& speaker =
          users_[talkers + nextAddressed_ % addressers];
      // Each of them says something else every time.
      const char* text =
          kAddressed[(nextAddressed_ + nextAddressed_ / addressers) %
                     std::size(kAddressed)];
      ++nextAddressed_;
      events.push_back(Talk(TrafficEvent::kAddressedTalk, at, speaker, text));
    } else {
      const std::string& speaker = users_[random_() % talkers];
      const char* text = kChatter[random_() % std::size(kChatter)];
      events.push_back(Talk(TrafficEvent::kTalk, at, speaker, text));
    }
  }
}

// where, kick and userlist in turn; the answer that counts is the first
// line each sends.
TrafficEvent BusyTraffic::Command(int64_t at) {
  std::string command;
  std::string answer;
  switch (commands_++ % 3) {
    case 0:
      command = "where";
      answer =
          Format("/w %s I am in channel %s\r\n", kBusyMaster, kBusyChannel);
      break;
    case 1: {
      const size_t quiet = users_.size() * 9 / 10;
      const std::string& target =
          users_[quiet + nextKicked_++ % (users_.size() - quiet)];
      command = "kick " + target;
      answer = Format("/kick %s\r\n", target.c_str());
      break;
    }
    default:
      command = "userlist";
      answer = Format("/w %s access List:\r\n", kBusyMaster);
      break;
  }
  return {TrafficEvent::kCommand, at,
          Format("1004 WHISPER %s 0010 \"%s\"", kBusyMaster, command.c_str()),
          answer, false};
}

TrafficEvent BusyTraffic::ShitlistedJoin(int64_t at, bool inWave) {
  // The user list shitlists "Raider*".
  std::string name = Format("Raider%05lld", static_cast<long long>(raiders_++));
  std::string line = Format("1002 JOIN %s 0010 [CHAT]", name.c_str());
  return {TrafficEvent::kShitlistedJoin, at, std::move(line), std::move(name),
          inWave};
}

}  // namespace vex::bench
