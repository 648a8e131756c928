#ifndef VEX_BENCH_BOTS_H_
#define VEX_BENCH_BOTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/event_mix.h"
#include "bot/chat_bot.h"
#include "moderation/command_table.h"

namespace vex::bench {

// A bot, its log closed, in a channel with `users` users who are all in its
// roster and its seen list, holding operator rights so that abuse costs a
// ban rather than a squelch that would change the next replay.
class ReplayBot {
 public:
  explicit ReplayBot(int64_t users);

  int64_t users() const { return users_; }
  const EventMix& mix() const { return mix_; }

  // One pass over the mix, line by line as the receive loop cuts it, each
  // line a turn of the loop of its own.
  void Replay();

 private:
  void Dispatch(const std::string& line) { bot_.DispatchEvent(line.c_str()); }

  int64_t users_;
  std::vector<std::string> names_;
  EventMix mix_;
  SinkPlatform platform_;
  CommandTable commands_;
  ChatBot bot_{platform_, commands_};
  char line_[2048];
};

// What every pass must at least do: find the line ends and read the codes.
int64_t CutAndReadCodes(const std::string& bytes);

// A bot with operator rights in a channel with one other user, Ann, whose
// whispered lines pass every gate of the talk pipeline: the normalisation
// and the responders, their reply sent.
class TalkBot {
 public:
  TalkBot();

  // Ann whispers `line`; the clocks then move past her flood stamp and the
  // pacing, so that the next line is answered and sent at once as well.
  int Whisper(const std::string& line);
  // Takes the owner's answers from the file at `path`, as `responses` in
  // Vex.cfg would; false when it cannot be read.
  bool LoadAnswers(const std::string& path);
  size_t answers() const { return bot_.conversation().ownerResponses().size(); }

 private:
  SinkPlatform platform_;
  CommandTable commands_;
  ChatBot bot_{platform_, commands_};
  const std::string speaker_ = "Ann";
  std::string text_;
};

// A bot with operator rights in a channel of ten users, its access list
// `plainNames` whole names (some of them the names of joiners, at level 75)
// and two patterns with wildcards; `joiners` users come and go.
class JoinBot {
 public:
  JoinBot(int64_t plainNames, size_t joiners);

  int64_t plainNames() const { return plainNames_; }
  size_t joiners() const { return joiners_.size(); }
  // Every joiner joins, then every joiner leaves.
  void JoinAll();
  void LeaveAll();

 private:
  int64_t plainNames_;
  std::vector<std::string> joinLines_;
  std::vector<std::string> leaveLines_;
  std::vector<std::string> joiners_;
  SinkPlatform platform_;
  CommandTable commands_;
  ChatBot bot_{platform_, commands_};
};

}  // namespace vex::bench

#endif  // VEX_BENCH_BOTS_H_
