#ifndef VEX_CONVERSATION_CONVERSATION_H_
#define VEX_CONVERSATION_CONVERSATION_H_

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "conversation/owner_responses.h"
#include "core/log_limiter.h"

namespace vex {

class Addressing;
class Channel;
class Platform;
class ScannedText;
class SeenList;

// What small talk needs of the bot that holds it; the bot implements it.
class ConversationHost {
 public:
  // A line of talk for `speaker`: whispered back, or said in the channel
  // with his name in front.
  int Reply(int whispered, const std::string& speaker, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  virtual int ReplyV(int whispered, const std::string& speaker,
                     const char* format, va_list arguments)
      __attribute__((format(printf, 4, 0))) = 0;
  // A line as it is (the action of a hug).
  int Send(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual int SendV(const char* format, va_list arguments)
      __attribute__((format(printf, 2, 0))) = 0;
  int LogLimited(LogKind kind, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  virtual int LogLimitedV(LogKind kind, const char* format, va_list arguments)
      __attribute__((format(printf, 3, 0))) = 0;
  // Not 0 when the bot holds operator rights in its channel.
  virtual int HasOperatorRights() const = 0;
  // Bans `name` on the bot's own account, and sees that it takes.
  virtual void BanOnOwn(const std::string& name) = 0;
  // Whether so many lines wait that talk must wait too.
  virtual bool OutputBackedUp() = 0;
  // The longest text, line end aside, that the server takes in `line`.
  virtual size_t LongestText(std::string_view line) const = 0;
  // The clocks, for the time of day.
  virtual Platform& platform() const = 0;

 protected:
  ~ConversationHost() = default;
};

// Small talk: whether the bot talks at all (the chatter flag), the gates a
// line passes before it is answered (squelched, backed-up output, flood
// time), the line made plain once for all responders, and the responders
// in the order they are asked. Owns the chatter flag and the line in hand;
// the seen list tells and keeps who is squelched, greeted and flooding.
// Owns the owner's answers, which the bot loads into it. The host, the
// lists and the channel must outlive it.
class Conversation {
 public:
  Conversation(ConversationHost& host, SeenList& seen, Addressing& addressing,
               const Channel& channel)
      : host_(host), seen_(seen), addressing_(addressing), channel_(channel) {}

  // 1 while the bot talks; the shutup and chatter commands change it.
  int chatterFlag() const { return chatterFlag_; }
  void SetChatter(int chatter) { chatterFlag_ = chatter; }

  // A line of talk meant for the bot: 1 when it was answered.
  int OnTalk(const std::string& speaker, std::string& text, int whispered);
  // Whether a whisper of `speaker` that is answered otherwise than by small
  // talk passes small talk's gates: not squelched, no backlog, not
  // flooding. Books flood time, and squelches a flooding speaker, as a line
  // of small talk would.
  bool MayAnswerAsTalk(const std::string& speaker);
  // Books flood time for a line about to be answered; false, with the
  // speaker squelched for the run, when he is flooding.
  bool BooksFloodTime(const std::string& speaker);

  // The owner's answers: empty until loaded, and then what the file held
  // at its last good read.
  const OwnerResponses& ownerResponses() const { return ownerResponses_; }
  OwnerResponses& mutableOwnerResponses() { return ownerResponses_; }

  // The responders, in the order OnTalk asks them; each gets the normalised
  // line (read once for the patterns of all but the first) and returns 1
  // when it answered.
  int RespondEmpty(const std::string& speaker, const std::string& text,
                   int whispered);
  int RespondAbuse(const std::string& speaker, const ScannedText& text,
                   int whispered);
  int RespondHug(const std::string& speaker, const ScannedText& text,
                 int whispered);
  int RespondGreeting(const std::string& speaker, const ScannedText& text,
                      int whispered);
  // The owner's answer to the line, the first line of his file that
  // matches it, said as he wrote it with "%n" made the speaker's name, or
  // whispered back to a whisper; cut to one line.
  int RespondOwner(const std::string& speaker, std::string_view text,
                   int whispered);
  int RespondFallback(const std::string& speaker, const ScannedText& text,
                      int whispered);

 private:
  ConversationHost& host_;
  SeenList& seen_;
  Addressing& addressing_;
  const Channel& channel_;
  int chatterFlag_ = 1;
  // The normalised line being answered, kept so that its room serves the
  // next line too.
  std::string talkText_;
  OwnerResponses ownerResponses_;
};

}  // namespace vex

#endif  // VEX_CONVERSATION_CONVERSATION_H_
