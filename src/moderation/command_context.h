#ifndef VEX_MODERATION_COMMAND_CONTEXT_H_
#define VEX_MODERATION_COMMAND_CONTEXT_H_

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_scheduler.h"
#include "moderation/ban_book.h"

namespace vex {

class AccessList;
class Channel;
class CommandTable;
class OwnerResponses;
class SeenList;
class ValidationGuard;

// What a whispered command may see and do: the one way the command
// handlers reach the bot. The bot implements it; the handlers hold nothing
// of their own between commands.
class CommandContext {
 public:
  // While one lives, the lines that Send makes are of `lineClass` and form
  // one answer, which waits whole or not at all.
  class Answer {
   public:
    Answer(CommandContext& context, LineClass lineClass)
        : context_(context), saved_(context.BeginAnswer(lineClass)) {}
    ~Answer() { context_.EndAnswer(saved_); }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

   private:
    CommandContext& context_;
    LinePurpose saved_;
  };

  // --- Lines out and the log ---------------------------------------------
  // A line for the purpose of the answer in force.
  int Send(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual int SendV(const char* format, va_list arguments)
      __attribute__((format(printf, 2, 0))) = 0;
  // Whispers the pieces to `speaker` in as few lines as fit, a piece never
  // broken.
  virtual void WhisperWrapped(const std::string& speaker,
                              const std::vector<std::string_view>& pieces) = 0;
  // The longest text, line end aside, that the server takes in `line`.
  virtual size_t LongestText(std::string_view line) const = 0;
  int Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual int LogV(const char* format, va_list arguments)
      __attribute__((format(printf, 2, 0))) = 0;

  // --- What the server is expected to answer -----------------------------
  // The line of the last Send was a server command for `requester`; see
  // ServerExpectations.
  virtual void TrackRequest(const std::string& requester,
                            std::string claim = "") = 0;
  // The last Send joins `channelName` for `requester`: it becomes the home
  // channel once the server puts the bot there.
  virtual void ExpectJoin(const std::string& channelName,
                          const std::string& requester) = 0;

  // --- The parts ---------------------------------------------------------
  virtual const AccessList& accessList() const = 0;
  // Adds, removes or saves entries; a failed save is logged, and told to
  // `requester`.
  virtual int AddAccess(std::string_view pattern, int32_t flags,
                        int32_t level) = 0;
  virtual int RemoveAccess(std::string_view pattern) = 0;
  virtual int SaveAccessList(const std::string& requester) = 0;
  // Before a change: reads the file again when it changed on disk since
  // the list last read or wrote it, so that the change, and its save, go
  // to what the file now holds.
  virtual void ReadAccessListIfChanged() = 0;
  // Whispers the entries of level `limit` or below.
  virtual void ListAccess(const std::string& speaker, int32_t limit) = 0;
  // 1 when `given` is the access password: `speaker` is validated.
  virtual int ValidateUser(const std::string& speaker,
                           const std::string& given) = 0;
  virtual const SeenList& seenList() const = 0;
  virtual ValidationGuard& validationGuard() = 0;
  virtual const Channel& channel() const = 0;
  virtual const CommandTable& commands() const = 0;
  // Small talk on (1) or off (0).
  virtual void SetChatter(int chatter) = 0;
  // The owner's answers as small talk holds them; null when no answers
  // file is set.
  virtual const OwnerResponses* ownerResponses() const = 0;

  // --- The bans made by command ------------------------------------------
  // False when the ban file could not be read at start-up: then no ban is
  // kept, and none is lifted on time, rather than overwrite the file.
  virtual bool KeepsBans() const = 0;
  virtual const BanBook& banBook() const = 0;
  // Puts the ban in the book and saves the book; a failed save is logged,
  // and told to `requester`.
  virtual void RecordBan(BanBook::Ban ban, const std::string& requester) = 0;
  virtual void ForgetBan(std::string_view name,
                         const std::string& requester) = 0;

  // --- Facts -------------------------------------------------------------
  virtual int HasOperatorRights() const = 0;
  // Monotonic seconds.
  virtual int64_t Now() const = 0;
  // Wall-clock seconds, for what must hold across a restart.
  virtual int64_t WallNow() const = 0;
  // Seconds since the bot was made.
  virtual int64_t Uptime() const = 0;
  // The level a whisper of `speaker` carries.
  virtual int32_t WhisperLevel(const std::string& speaker) const = 0;
  // Whether an answer to `speaker` other than small talk passes small
  // talk's gates; books his flood time.
  virtual bool MayAnswerAsTalk(const std::string& speaker) = 0;
  // Whether a refused command, and a refused validate, are answered with
  // why ("refusals = tell"); when not, they get what they always got.
  virtual bool TellsRefusals() const = 0;

 protected:
  ~CommandContext() = default;
  virtual LinePurpose BeginAnswer(LineClass lineClass) = 0;
  virtual void EndAnswer(LinePurpose saved) = 0;
};

}  // namespace vex

#endif  // VEX_MODERATION_COMMAND_CONTEXT_H_
