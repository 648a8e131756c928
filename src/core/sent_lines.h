#ifndef VEX_CORE_SENT_LINES_H_
#define VEX_CORE_SENT_LINES_H_

#include <cstdint>
#include <string_view>

namespace vex {

// A slash command other than a whisper: the server's error lines answer
// such commands (a whisper goes to a user who has just spoken to the bot,
// so the server's errors are for the others).
bool IsServerCommand(std::string_view line);

// What left on the current run's lines, by their ids: the id the last line
// offered got, which line left last and when, and which server command
// left last and when. What the bot expects of the server follows its lines
// by these. Passive: the client tells it what it offered and sent. Times
// are monotonic seconds.
class SentLines {
 public:
  // The line offered last got `id` (0: it was dropped).
  void Offered(uint64_t id) { lastLineId_ = id; }
  // The id of the line that the last Send or Reply made, or found waiting
  // unchanged; 0 when it was dropped.
  uint64_t lastLineId() const { return lastLineId_; }

  // Line `id`, of these bytes, left at `now`.
  void Sent(uint64_t id, std::string_view bytes, int64_t now);
  // When the line `id` left: -1 while it waits (or unless it left last).
  int64_t SentAtOf(uint64_t id) const {
    return id != 0 && id == lastSentLineId_ ? lastSentAt_ : -1;
  }
  uint64_t lastCommandLineId() const { return lastCommandLineId_; }
  // -1 before any server command left.
  int64_t lastCommandSentAt() const { return lastCommandSentAt_; }

 private:
  uint64_t lastLineId_ = 0;
  uint64_t lastSentLineId_ = 0;
  int64_t lastSentAt_ = -1;
  uint64_t lastCommandLineId_ = 0;
  int64_t lastCommandSentAt_ = -1;
};

}  // namespace vex

#endif  // VEX_CORE_SENT_LINES_H_
