#include "bench/busy_channel.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "bench/busy_traffic.h"
#include "bench/event_mix.h"
#include "bot/chat_bot.h"
#include "conversation/reply_generator.h"
#include "core/format.h"
#include "moderation/command_table.h"
#include "support/fake_platform.h"

namespace vex::bench {

namespace {

constexpr uint32_t kNamesSeed = 1532;
constexpr double kNever = std::numeric_limits<double>::infinity();
// The server's answer to a ban or a kick reaches the bot this much later,
// in milliseconds.
constexpr int64_t kRoundTrip = 20;
// A kicked user comes back after this long.
constexpr int64_t kRejoinAfter = 20'000;
// Before the traffic: the login, the join and the master's validation
// leave.
constexpr int kSettleSeconds = 30;

// What the bot sends, written down as the server gets it.
class RecordingPlatform : public testing::FakePlatform {
 public:
  bool SendAll(int, const char* data, size_t length) override {
    sent.emplace_back(data, length);
    return true;
  }
  std::vector<std::string> sent;
};

// Files in a directory of their own that go away with it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char path[] = "/tmp/vex-bench-busy-XXXXXX";
    if (mkdtemp(path) == nullptr) std::abort();
    path_ = path;
  }
  ~ScratchDirectory() {
    for (const std::string& file : files_) unlink(file.c_str());
    rmdir(path_.c_str());
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::string Write(const char* name, const std::string& contents) {
    const std::string file = path_ + "/" + name;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) std::abort();
    const bool written = std::fwrite(contents.data(), 1, contents.size(),
                                     out) == contents.size();
    if (std::fclose(out) != 0 || !written) std::abort();
    files_.push_back(file);
    return file;
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// A bench that could not set up its bot measures nothing: it stops.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "busy channel: %s\n", what.c_str());
  std::abort();
}

// The nearest-rank percentile of sorted values: the smallest value that
// `percent` in 100 of them do not exceed.
double Percentile(const std::vector<double>& sorted, size_t percent) {
  if (sorted.empty()) return 0;
  const size_t rank = (percent * sorted.size() + 99) / 100;
  return sorted[std::max<size_t>(rank, 1) - 1];
}

Latencies Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  Latencies latencies;
  latencies.p50 = Percentile(values, 50);
  latencies.p99 = Percentile(values, 99);
  return latencies;
}

double Seconds(int64_t from, int64_t to) {
  return to < 0 ? kNever : static_cast<double>(to - from) / 1000;
}

// The bot in its channel and the server around it. Each event line is a
// turn of the receive loop of its own (dispatched, then the queue flushed,
// the idle work and the home check done), as lines that come one by one
// are; when none comes, the loop's one-second wait runs out and makes a
// turn. The bot's clock reads whole seconds; the driver knows the
// millisecond at which each line of the bot left.
class BusyChannel {
 public:
  explicit BusyChannel(const BusyChannelScenario& scenario);
  BusyChannelFigures Run();

 private:
  struct Scheduled {
    int64_t at;  // milliseconds since the traffic began
    uint64_t order;
    std::string line;
    bool operator>(const Scheduled& other) const {
      return at != other.at ? at > other.at : order > other.order;
    }
  };
  struct Command {
    int64_t at;
    std::string answer;
    int64_t answeredAt = -1;
  };
  struct Join {
    int64_t at;
    bool inWave;
    int64_t bannedAt = -1;
  };

  void SetUp();
  void Schedule(int64_t at, std::string line);
  // Notes what the owner waits for because of the event, and schedules it.
  void AddTraffic(const TrafficEvent& event);
  // One event line and the rest of the receive loop's turn that it ends.
  void Deliver(const std::string& line);
  // The rest of a turn of the receive loop; Turn then looks at what the bot
  // sent.
  void LoopTurn();
  void Turn();
  // Stamps what the bot sent since the last look, and answers bans and
  // kicks as the server does.
  void TakeSent();
  void Answer(const std::string& name, bool ban);
  BusyChannelFigures Figures() const;

  BusyChannelScenario scenario_;
  std::vector<std::string> users_;
  BusyTraffic traffic_;
  RecordingPlatform platform_;
  CommandTable commands_;
  ChatBot bot_{platform_, commands_};
  std::priority_queue<Scheduled, std::vector<Scheduled>, std::greater<>>
      scheduled_;
  uint64_t order_ = 0;
  int64_t now_ = 0;
  size_t sentSeen_ = 0;
  int64_t talkLines_ = 0;
  int64_t addressedLines_ = 0;
  int64_t talkReplies_ = 0;
  std::vector<Command> commandsGiven_;
  std::unordered_map<std::string, Join> joins_;
};

BusyChannel::BusyChannel(const BusyChannelScenario& scenario)
    : scenario_(scenario),
      users_(MakeUserNames(static_cast<size_t>(scenario.users), kNamesSeed)),
      traffic_(scenario_, users_) {
  SetUp();
}

void BusyChannel::SetUp() {
  // As at start-up: the configuration and the user list from their files.
  ScratchDirectory files;
  const std::string userList =
      files.Write("VexU.lst", Format("%s 100\r\nRaider* 0\r\n", kBusyMaster));
  std::string config = Format(
      "username = %s\r\npassword = robopass\r\nserver = 127.0.0.1\r\n"
      "home = %s\r\nuserlist = %s\r\naccesspassword = %s\r\n"
      "opflags = 0x0b\r\n",
      kBotName, kBusyChannel, userList.c_str(), kBusyAccessPassword);
  if (scenario_.quota) config += "quota = 4 5 40 160\r\n";
  const std::string configPath = files.Write("Vex.cfg", config);
  if (!bot_.Setup(configPath.c_str())) Fail(bot_.setupError());

  // Logged in, then in the channel as an operator by account (0x08, which
  // opflags 0x0b counts and the server lets ban), every user shown.
  platform_.AddConnection();
  if (!bot_.ConnectAndJoin()) Fail("the bot could not connect");
  std::vector<std::string> lines = {
      Format("2010 NAME %s", kBotName),
      Format("1007 CHANNEL \"%s\"", kBusyChannel),
      Format("1001 USER %s 0008 [CHAT]", kBotName),
      Format("1009 USER %s 0008", kBotName),
      Format("1001 USER %s 0010 [CHAT]", kBusyMaster)};
  for (const std::string& name : users_) {
    lines.push_back(Format("1001 USER %s 0010 [CHAT]", name.c_str()));
  }
  lines.push_back(Format("1004 WHISPER %s 0010 \"validate %s\"", kBusyMaster,
                         kBusyAccessPassword));
  for (const std::string& line : lines) bot_.DispatchEvent(line.c_str());
  for (int second = 0; second < kSettleSeconds; ++second) {
    platform_.Advance(1);
    LoopTurn();
  }
  if (!bot_.HasOperatorRights()) Fail("the bot holds no operator rights");
  const std::string accepted =
      Format("/w %s Authentication Accepted.\r\n", kBusyMaster);
  if (std::find(platform_.sent.begin(), platform_.sent.end(), accepted) ==
      platform_.sent.end()) {
    Fail("the master did not validate");
  }
  sentSeen_ = platform_.sent.size();
}

void BusyChannel::Schedule(int64_t at, std::string line) {
  scheduled_.push({at, order_++, std::move(line)});
}

void BusyChannel::AddTraffic(const TrafficEvent& event) {
  switch (event.kind) {
    case TrafficEvent::kAddressedTalk:
      ++addressedLines_;
      [[fallthrough]];
    case TrafficEvent::kTalk:
      ++talkLines_;
      break;
    case TrafficEvent::kCommand:
      commandsGiven_.push_back({event.at, event.awaited});
      break;
    case TrafficEvent::kShitlistedJoin:
      joins_.emplace(event.awaited, Join{event.at, event.inWave});
      break;
  }
  Schedule(event.at, event.line);
}

void BusyChannel::Deliver(const std::string& line) {
  bot_.DispatchEvent(line.c_str());
  Turn();
}

void BusyChannel::LoopTurn() {
  bot_.FlushQueue();
  bot_.OnIdle();
  bot_.KeepHome();
}

void BusyChannel::Turn() {
  LoopTurn();
  TakeSent();
}

void BusyChannel::TakeSent() {
  for (; sentSeen_ < platform_.sent.size(); ++sentSeen_) {
    const std::string& line = platform_.sent[sentSeen_];
    // The first line of its kind after a command answers it.
    for (Command& command : commandsGiven_) {
      if (command.answeredAt < 0 && command.at <= now_ &&
          command.answer == line) {
        command.answeredAt = now_;
      }
    }
    std::string_view text = line;
    while (text.ends_with('\n') || text.ends_with('\r')) {
      text.remove_suffix(1);
    }
    if (text.starts_with("/ban ")) {
      const std::string name(text.substr(5));
      const auto join = joins_.find(name);
      if (join != joins_.end() && join->second.bannedAt < 0) {
        join->second.bannedAt = now_;
      }
      Answer(name, true);
    } else if (text.starts_with("/kick ")) {
      Answer(std::string(text.substr(6)), false);
    } else if (text.empty() || text[0] != '/' || text.starts_with("/me ")) {
      ++talkReplies_;
    }
  }
}

void BusyChannel::Answer(const std::string& name, bool ban) {
  Schedule(now_ + kRoundTrip,
           Format("1018 INFO \"%s has been %s by %s.\"", name.c_str(),
                  ban ? "banned" : "kicked", kBotName));
  Schedule(now_ + kRoundTrip, Format("1003 LEAVE %s 0010", name.c_str()));
  if (!ban) {
    Schedule(now_ + kRejoinAfter,
             Format("1002 JOIN %s 0010 [CHAT]", name.c_str()));
  }
}

BusyChannelFigures BusyChannel::Run() {
  // After the traffic the bot has twice as long again to send what it
  // holds; a ban still waiting then is as good as dropped.
  const int64_t end = scenario_.seconds * 3;
  for (int64_t second = 0; second < end; ++second) {
    if (second > 0) platform_.Advance(1);
    now_ = second * 1000;
    const int64_t nextSecond = now_ + 1000;
    Turn();
    if (second < scenario_.seconds) {
      for (const TrafficEvent& event : traffic_.Second(second)) {
        AddTraffic(event);
      }
    }
    while (!scheduled_.empty() && scheduled_.top().at < nextSecond) {
      const Scheduled next = scheduled_.top();
      scheduled_.pop();
      now_ = next.at;
      Deliver(next.line);
    }
  }
  now_ = end * 1000;
  return Figures();
}

BusyChannelFigures BusyChannel::Figures() const {
  BusyChannelFigures figures;
  figures.talkLines = talkLines_;
  figures.addressedLines = addressedLines_;
  figures.talkReplies = talkReplies_;
  // The wave lasts from its first join until its last ban left, or to the
  // end when one never did.
  int64_t waveFrom = std::numeric_limits<int64_t>::max();
  int64_t waveTo = -1;
  std::vector<double> bans;
  std::vector<double> waveBans;
  for (const auto& [name, join] : joins_) {
    (join.inWave ? waveBans : bans).push_back(Seconds(join.at, join.bannedAt));
    if (join.bannedAt < 0) ++figures.bansDropped;
    if (!join.inWave) continue;
    waveFrom = std::min(waveFrom, join.at);
    waveTo = std::max(waveTo, join.bannedAt < 0 ? now_ : join.bannedAt);
  }
  std::vector<double> commands;
  std::vector<double> waveCommands;
  for (const Command& command : commandsGiven_) {
    const double latency = Seconds(command.at, command.answeredAt);
    commands.push_back(latency);
    if (command.at >= waveFrom && command.at <= waveTo) {
      waveCommands.push_back(latency);
    }
  }
  figures.commands = Summarise(commands);
  figures.waveCommands = Summarise(waveCommands);
  figures.bans = Summarise(bans);
  figures.waveBans = Summarise(waveBans);
  return figures;
}

}  // namespace

BusyChannelFigures RunBusyChannel(const BusyChannelScenario& scenario) {
  // The replies' chances from the start, whatever ran before: their
  // lengths weigh on the quota.
  TheReplyGenerator() = ReplyGenerator();
  BusyChannel channel(scenario);
  return channel.Run();
}

}  // namespace vex::bench
