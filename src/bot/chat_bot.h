#ifndef VEX_BOT_CHAT_BOT_H_
#define VEX_BOT_CHAT_BOT_H_

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bot/chat_client.h"
#include "conversation/conversation.h"
#include "core/settings.h"
#include "moderation/ban_book.h"
#include "moderation/command_context.h"
#include "moderation/server_expectations.h"
#include "moderation/validation_guard.h"
#include "users/access_list.h"
#include "users/seen_list.h"

namespace vex {

class CommandTable;

// The channel bot: a chat client that obeys whispered commands, keeps an
// access list and a list of every user it has met, keeps order in its
// channel and makes small talk. To the parts of a plain client it adds its
// own: the settings, the access list, the seen list, the validation guard,
// what it expects of the server, the bans it made and the conversation. The
// commands reach it through CommandContext and small talk through
// ConversationHost; its On... operations compose the parts. It holds no state
// of its own but when it was made and why its set-up failed.
class ChatBot : public ChatClient,
                public CommandContext,
                public ConversationHost {
 public:
  // `commands` is the process-wide command table that Setup fills.
  ChatBot(Platform& platform, CommandTable& commands);
  ~ChatBot() override;

  // Reads the configuration, registers the commands and loads the user
  // list; 0 when the configuration or the user list cannot be opened, or
  // the account cannot log in (the reason is left in setupError()).
  int Setup(const char* configPath);
  // Reads the configuration file (ReadSettings) and takes its settings; 1
  // when the file was read, 0 (settings unchanged, the reason in
  // setupError()) when it cannot be opened or read, is no regular file or
  // is too large. The first NoteLog::kMostLogged of the lines it skips or
  // changes are logged.
  int LoadConfig(const char* path);
  // Takes the settings whole: a plain client's, and the bot's own (the user
  // list file, the access password, the operator flags, the seen list's
  // limit).
  void ApplySettings(const Settings& settings) override;
  // What the configuration said when it was last taken.
  const Settings& settings() const { return settings_; }
  // Why Setup failed, for the one line on standard error.
  const std::string& setupError() const { return setupError_; }
  // Replaces the access list with the user list file's contents; when the
  // file cannot be read, the list stays as it is. Logs what it did.
  int ReloadUserList();
  // Reads the owner's answers file that `responses` names, the lines it
  // skips logged with their numbers, and says how many answers it holds;
  // with no file named, there are no answers. A file that cannot be read
  // is a problem, and leaves the answers read before, if any, in place. 1
  // when read.
  int LoadOwnerResponses(bool reload);
  // Reads the configuration file again and takes what changed: at once the
  // access password, the operator flags, the quota, the seen list's limit,
  // whether refusals are told and the user list's path; the account and the
  // server at the next connection, and `home` at the next return home (a
  // channel that `join` made home stays while the file's `home` is unchanged).
  // Validations and the seen list live on. Logs which keys changed, never a
  // value; a file that cannot be read, or that would leave the bot unable to
  // log in, leaves the settings as they were and says why. 1 when taken.
  int ReloadConfig();
  // SIGHUP: a fresh log, the configuration, the user list and the owner's
  // answers as the files hold them now.
  void OnHangUp() override;
  // The level a whisper of `speaker` carries: his access level once he has
  // validated, else 0.
  int32_t WhisperLevel(const std::string& speaker) const override;
  // Logs a command that is about to run, a few a minute (LogLimiter).
  void LogCommand(const std::string& speaker, int32_t level,
                  const std::string& text);

  // --- The parts, to look at ---------------------------------------------
  const AccessList& accessList() const override { return accessList_; }
  const SeenList& seenList() const override { return seenList_; }
  const Conversation& conversation() const { return conversation_; }
  const ServerExpectations& expectations() const { return expectations_; }
  const CommandTable& commands() const override { return commands_; }

  // --- Access list ---------------------------------------------------------
  int ValidateUser(const std::string& speaker,
                   const std::string& given) override;
  int AddAccess(std::string_view pattern, int32_t flags,
                int32_t level) override;
  int RemoveAccess(std::string_view pattern) override;
  // Whispers the entries of level `limit` or below, newest first, at most
  // kMostListedEntries of them.
  void ListAccess(const std::string& speaker, int32_t limit) override;
  static constexpr int kMostListedEntries = 30;
  // Saves the access list to the configured user list file; 1 when saved.
  // A failure is logged, and told to `requester` when there is one.
  int SaveAccessList(const std::string& requester = "") override;
  void ReadAccessListIfChanged() override;

  // --- Commands --------------------------------------------------------------
  int TryCommand(const std::string& speaker, const std::string& text);
  // See Conversation::MayAnswerAsTalk.
  bool MayAnswerAsTalk(const std::string& speaker) override {
    return conversation_.MayAnswerAsTalk(speaker);
  }
  bool TellsRefusals() const override { return settings_.tellRefusals; }

  // --- Handler interface -----------------------------------------------------
  int OnShutdown() override;
  int OnTalk(const std::string& speaker, std::string& text,
             int whispered) override;
  int OnUserShown(const std::string& name, int32_t flags,
                  std::string& text) override;
  int OnUserJoined(const std::string& name, int32_t flags,
                   std::string& text) override;
  int OnUserFlags(const std::string& name, int32_t flags,
                  std::string& text) override;
  int OnUserLeft(const std::string& name, int32_t flags,
                 std::string& text) override;
  int OnChannelTalk(const std::string& name, int32_t flags,
                    std::string& text) override;
  int OnBroadcast(const std::string& name, int32_t flags,
                  std::string& text) override;
  int OnWhisper(const std::string& name, int32_t flags,
                std::string& text) override;
  int OnWhisperSent(const std::string& name, int32_t flags,
                    std::string& text) override;
  int OnEmote(const std::string& name, int32_t flags,
              std::string& text) override;
  int OnChannelFull(const std::string& name, int32_t flags,
                    std::string& text) override;
  int OnChannelMissing(const std::string& name, int32_t flags,
                       std::string& text) override;
  int OnChannelRestricted(const std::string& name, int32_t flags,
                          std::string& text) override;
  int OnInfo(const std::string& name, int32_t flags,
             std::string& text) override;
  int OnError(const std::string& name, int32_t flags,
              std::string& text) override;

  // --- The bans made by command -------------------------------------------
  bool KeepsBans() const override { return keepsBans_ && !banPath_.empty(); }
  const BanBook& banBook() const override { return bans_; }
  void RecordBan(BanBook::Ban ban, const std::string& requester) override;
  void ForgetBan(std::string_view name, const std::string& requester) override;

  // --- Facts -----------------------------------------------------------------
  // Not 0 when the bot holds operator rights in its channel.
  int HasOperatorRights() const override;
  // Small talk on (1) or off (0), as the shutup and chatter commands say.
  int chatterFlag() const { return conversation_.chatterFlag(); }
  void SetChatter(int chatter) override { conversation_.SetChatter(chatter); }
  const OwnerResponses* ownerResponses() const override {
    return settings_.responsesPath.empty() ? nullptr
                                           : &conversation_.ownerResponses();
  }
  // Monotonic seconds now, and since the bot was made.
  int64_t Now() const override;
  int64_t WallNow() const override { return platform().WallSeconds(); }
  int64_t Uptime() const override;

  // --- Lines out: the client's, for the commands and the talk too ----------
  using ChatClient::Log;
  using ChatClient::LogLimited;
  using ChatClient::Reply;
  using ChatClient::Send;
  int SendV(const char* format, va_list arguments) override
      __attribute__((format(printf, 2, 0))) {
    return ChatClient::SendV(format, arguments);
  }
  int ReplyV(int whispered, const std::string& speaker, const char* format,
             va_list arguments) override __attribute__((format(printf, 4, 0))) {
    return ChatClient::ReplyV(whispered, speaker, format, arguments);
  }
  int LogLimitedV(LogKind kind, const char* format, va_list arguments) override
      __attribute__((format(printf, 3, 0))) {
    return ChatClient::LogLimitedV(kind, format, arguments);
  }
  Platform& platform() const override { return ChatClient::platform(); }
  void WhisperWrapped(const std::string& speaker,
                      const std::vector<std::string_view>& pieces) override {
    ChatClient::WhisperWrapped(speaker, pieces);
  }
  size_t LongestText(std::string_view line) const override {
    return output().LongestText(line);
  }
  const Channel& channel() const override { return ChatClient::channel(); }

  // --- What the bot expects of the server's answers ----------------------
  // Bans `name` on the bot's own account (ban on sight, abuse); when the
  // user is still in the channel 5 seconds after the ban left, the server
  // did not take it, and the bot kicks him instead, once.
  void BanOnOwn(const std::string& name) override;
  // The line of the last Send was a slash command for `requester`: an error
  // the server sends back for it goes to him. `claim`, a line that says the
  // command worked, goes to him only once the command has been out for the
  // server's answer time without an error.
  void TrackRequest(const std::string& requester,
                    std::string claim = "") override;
  // The join command to `channelName` for `requester`: the channel becomes
  // the home channel only once the server puts the bot there.
  void ExpectJoin(const std::string& channelName,
                  const std::string& requester) override;
  void OnLineSent(uint64_t id) override;
  void OnConnected() override;
  void OnIdle() override;
  int OnChannel(const std::string& name, int32_t flags,
                std::string& text) override;

 protected:
  // For test doubles that start from a given list: nothing else changes
  // these but the bot's own operations and its commands.
  AccessList& mutableAccessList() { return accessList_; }
  SeenList& mutableSeenList() { return seenList_; }
  Conversation& mutableConversation() { return conversation_; }

 private:
  // What only the commands see, through CommandContext.
  ValidationGuard& validationGuard() override { return validationGuard_; }
  int LogV(const char* format, va_list arguments) override
      __attribute__((format(printf, 2, 0)));
  LinePurpose BeginAnswer(LineClass lineClass) override {
    return BeginLines(lineClass);
  }
  void EndAnswer(LinePurpose saved) override { EndLines(saved); }
  // What only the talk sees, through ConversationHost.
  bool OutputBackedUp() override { return mutableOutput().BackedUp(); }

  // The server answered the pending join with a refusal or another
  // channel: the home channel stays, and the requester hears so.
  void JoinRefused();
  // The idle tick's work when something waits: counts of log lines left
  // out, own bans to check, requests and a join waiting for an answer.
  void FollowUp(int64_t now);
  // An error line of the server: to the user whose command it answers.
  void RelayRefusal(const std::string& text);
  // Reads the ban file beside the user list; one that cannot be read is
  // told, and leaves the bot keeping no bans.
  void LoadBans();
  void SaveBans(const std::string& requester);
  // Unbans a few of the bans that are up at `now` (wall clock).
  void LiftDueBans(int64_t now);

  CommandTable& commands_;
  AccessList accessList_;
  SeenList seenList_;
  Conversation conversation_;
  // Slows down guessing of the access password.
  ValidationGuard validationGuard_;
  // When the bot was made, in monotonic seconds, for its uptime.
  int64_t startedAt_ = 0;
  ServerExpectations expectations_;
  // The bans made by command, and the file they are kept in: beside the
  // user list the bot started with, for the life of the process. When the
  // file could not be read nothing is kept, rather than overwrite it.
  BanBook bans_;
  std::string banPath_;
  bool keepsBans_ = true;
  Settings settings_;
  // Where Setup read the configuration, for ReloadConfig.
  std::string configPath_;
  std::string setupError_;
};

}  // namespace vex

#endif  // VEX_BOT_CHAT_BOT_H_
