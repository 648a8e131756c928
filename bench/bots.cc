/*
 * Builds the bots that the benchmarks drive, each on a platform that throws away what is sent. The
 * constructors do the set-up: names from fixed seeds, the channel entered and its users shown, so
 * that the methods called afterwards have the same input on every run. ReplayBot takes a whole
 * receive-loop turn for each line, TalkBot hands text straight to the talk handler, and JoinBot
 * only dispatches event lines made beforehand.
 */
#include "bench/bots.h"

#include <cstring>

#include "core/format.h"
#include "core/text.h"
#include "moderation/command_handlers.h"

namespace vex::bench {

namespace {

constexpr size_t kMixLines = 8192;
constexpr uint32_t kNamesSeed = 1532;
constexpr uint32_t kMixSeed = 48;
constexpr uint32_t kJoinersSeed = 2718;
constexpr uint32_t kAccessNamesSeed = 77;
// A line every three seconds: nobody floods and nothing waits for the pacing
// clock, so every replay of the mix does the same work.
constexpr int64_t kSecondsPerLine = 3;
// Joiners who are on the access list, by name.
constexpr size_t kListedJoiners = 5;

// Connects `bot` to the fake server of `platform` and puts it, with
// operator rights, into the channel Main.
void EnterMain(ChatBot& bot, SinkPlatform& platform) {
  std::string none;
  bot.OnUniqueName(kBotName, 0, none);
  bot.SetHomeChannel("Main");
  platform.AddConnection();
  bot.Connect();
  bot.DispatchEvent("1007 CHANNEL \"Main\"");
  bot.DispatchEvent(Format("1001 USER %s 0012 [CHAT]", kBotName).c_str());
}

}  // namespace

// mix_ is made from names_, so names_ must stay declared before it.
ReplayBot::ReplayBot(int64_t users)
    : users_(users),
      names_(MakeUserNames(static_cast<size_t>(users), kNamesSeed)),
      mix_(MakeEventMix(names_, kMixLines, kMixSeed)) {
  RegisterCommands(commands_);
  for (const char* pattern : {"Owner 100", "*.troll 0", "Admin? 75"}) {
    // "Admin? 75" is cut at the space into the name "Admin?" and the level 75.
    const char* space = std::strchr(pattern, ' ');
    bot_.AddAccess(std::string_view(pattern, space - pattern), 0,
                   AtoiLike(space + 1));
  }
  EnterMain(bot_, platform_);
  for (const std::string& name : names_) {
    Dispatch(Format("1001 USER %s 0010 [CHAT]\r", name.c_str()));
  }
}

void ReplayBot::Replay() {
  const char* p = mix_.bytes.data();
  const char* const end = p + mix_.bytes.size();
  // Each line, the last included, must end in a newline and fit line_ with its terminator: 2047
  // characters at most.
  while (p < end) {
    const char* lineEnd =
        static_cast<const char*>(std::memchr(p, '\n', end - p));
    const size_t length = static_cast<size_t>(lineEnd - p);
    std::memcpy(line_, p, length);
    line_[length] = '\0';
    // A line that does not start with a digit is not dispatched, but still takes a turn and its
    // three seconds.
    if (line_[0] >= '0' && line_[0] <= '9') bot_.DispatchEvent(line_);
    // The rest of a turn of the receive loop, which the next line ends.
    platform_.Advance(kSecondsPerLine);
    bot_.FlushQueue();
    bot_.OnIdle();
    bot_.KeepHome();
    p = lineEnd + 1;
  }
}

// Adds up the codes in place, copying no line: codes 1001 and 1002 give 2003. Returning the sum
// gives the caller a result that depends on every read.
int64_t CutAndReadCodes(const std::string& bytes) {
  int64_t sum = 0;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* lineEnd =
        static_cast<const char*>(std::memchr(p, '\n', end - p));
    sum += AtoiLike(p);
    p = lineEnd + 1;
  }
  return sum;
}

TalkBot::TalkBot() {
  EnterMain(bot_, platform_);
  bot_.DispatchEvent("1001 USER Ann 0010 [CHAT]");
}

int TalkBot::Whisper(const std::string& line) {
  text_ = line;
  // Called directly, so the parsing of an event line is no part of the cost.
  const int result = bot_.OnTalk(speaker_, text_, 1);
  platform_.Advance(10);
  return result;
}

bool TalkBot::LoadAnswers(const std::string& path) {
  Settings settings = bot_.settings();
  settings.responsesPath = path;
  bot_.ApplySettings(settings);
  return bot_.LoadOwnerResponses(false) == 1;
}

JoinBot::JoinBot(int64_t plainNames, size_t joiners)
    : plainNames_(plainNames), joiners_(MakeUserNames(joiners, kJoinersSeed)) {
  RegisterCommands(commands_);
  std::vector<std::string> listed =
      MakeUserNames(static_cast<size_t>(plainNames), kAccessNamesSeed);
  // The first five names give way to joiners' names, so the list keeps its length. With ten names
  // and at least five joiners, entries 0 to 4 are joiners at 75, entry 8 gets level 0 and the rest
  // 75.
  for (size_t i = 0; i < listed.size(); ++i) {
    if (i < kListedJoiners && i < joiners_.size()) {
      bot_.AddAccess(joiners_[i], 0, 75);
    } else {
      bot_.AddAccess(listed[i], 0, i % 4 == 0 ? 0 : 75);
    }
  }
  bot_.AddAccess("*.troll", 0, 0);
  bot_.AddAccess("Admin?", 0, 75);
  EnterMain(bot_, platform_);
  for (const std::string& name : MakeUserNames(10, kNamesSeed)) {
    bot_.DispatchEvent(
        Format("1001 USER %s 0010 [CHAT]", name.c_str()).c_str());
  }
  // Formatted here so that JoinAll and LeaveAll spend nothing on building lines.
  for (const std::string& name : joiners_) {
    joinLines_.push_back(Format("1002 JOIN %s 0010 [CHAT]", name.c_str()));
    leaveLines_.push_back(Format("1003 LEAVE %s 0010", name.c_str()));
  }
}

void JoinBot::JoinAll() {
  for (const std::string& line : joinLines_) bot_.DispatchEvent(line.c_str());
}

void JoinBot::LeaveAll() {
  for (const std::string& line : leaveLines_) bot_.DispatchEvent(line.c_str());
}

}  // namespace vex::bench
