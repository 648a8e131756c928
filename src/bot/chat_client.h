#ifndef VEX_BOT_CHAT_CLIENT_H_
#define VEX_BOT_CHAT_CLIENT_H_

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversation/text_functions.h"
#include "core/chat_event.h"
#include "core/log_limiter.h"
#include "core/output_scheduler.h"
#include "core/server_quota.h"
#include "platform/platform.h"
#include "users/user_list.h"

namespace vex {

// A plain chat client: the connection, the login, the receive loop, event
// dispatch to the On... operations, the channel roster, paced output and the
// log. Time and the network come only through `platform`.
class ChatClient {
 public:
  explicit ChatClient(Platform& platform);
  virtual ~ChatClient();
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // --- Log ---------------------------------------------------------------
  int OpenLog(const char* path);
  // Appends "<ctime text> <message>\r\n" and flushes; 0 when no log is open.
  int Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void CloseLog();
  // Opens the log's path afresh (after a rotation moved the file away);
  // when that fails the old stream stays. 1 when a fresh log is open.
  int ReopenLog();
  // Log for a line that others can make the bot write again and again: a
  // few of a kind a minute, then a count (LogLimiter). 1 when written.
  int LogLimited(LogKind kind, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  // Writes the counts of limited lines left out in minutes that are over;
  // the receive loop calls it after every wait, mostly with none.
  void FlushLogCounts() {
    if (logLimiter_.HasLeftOut() || droppedLines_ > 0 || droppedBans_ > 0 ||
        output.HasDropped()) {
      WriteLogCounts();
    }
  }

  // --- Signals -------------------------------------------------------------
  // Acts on the signals the platform caught since the last look: SIGTERM
  // and SIGINT log "Stopping" and set `stopRequested`; SIGHUP calls
  // OnHangUp, unless the bot is stopping. Returns `stopRequested`.
  bool ServiceSignals();
  // SIGHUP: reopens the log.
  virtual void OnHangUp();
  // Set once the process was asked to end: every wait gives up, and the
  // main loop returns.
  bool stopRequested = false;

  // --- Connection --------------------------------------------------------
  int Connect();
  int Logon();
  void Disconnect();
  // Up to 10 attempts 5 seconds apart; 1 once connected and the login line
  // issued. The home channel is joined once the server confirms the login.
  int ConnectAndJoin();
  void SleepSeconds(int seconds);
  void SetHomeChannel(std::string_view channelName);
  // One turn of the main loop: connect and join, serve the connection until
  // it fails, close it. A connection that lasted less than 5 seconds is
  // followed by the same pause as a failed attempt; a refused or
  // unconfirmed login by a longer one that doubles while logins fail.
  void RunConnectionCycle();

  // --- Paced output ------------------------------------------------------
  int MayTransmit(int length);
  // Puts the line on the socket; its log entry shows the first `loggable`
  // bytes.
  int SendNow(const std::string& line, size_t loggable = std::string::npos);
  // Send and Reply make lines for the purpose of the LinesFor in force
  // (small talk when there is none); SendFor says what its line is for.
  int Send(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int SendFor(LinePurpose purpose, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  int Reply(int whispered, const std::string& speaker, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // Whispers the pieces to `speaker`, a blank between two, in as few lines
  // as the longest line allows; a piece is never broken (one too long for
  // a line of its own is cut like any line).
  void WhisperWrapped(const std::string& speaker,
                      const std::vector<std::string_view>& pieces);
  // While one lives, the lines that Send and Reply make are of `lineClass`
  // and form one answer, which waits whole or not at all.
  class LinesFor {
   public:
    LinesFor(ChatClient& client, LineClass lineClass);
    ~LinesFor();
    LinesFor(const LinesFor&) = delete;
    LinesFor& operator=(const LinesFor&) = delete;

   private:
    ChatClient& client_;
    LinePurpose saved_;
  };
  // Sends what waits as far as pacing allows; most turns find nothing
  // waiting, which costs no call.
  void FlushQueue() {
    if (!output.Empty()) DrainQueue();
  }
  // Called whenever a line has gone out on the socket, with its id.
  virtual void OnLineSent(uint64_t id);
  // Called when a new connection has been made, before the login.
  virtual void OnConnected();

  // --- Receive loop and events -------------------------------------------
  int RunSession();
  int DispatchEvent(const char* line);

  // --- The handler interface ---------------------------------------------
  virtual int OnStart();
  virtual int OnShutdown();
  // The counts of log lines left out; inline, as every turn of the receive
  // loop calls it.
  virtual void OnIdle() { FlushLogCounts(); }
  virtual int OnTalk(const std::string& speaker, std::string& text,
                     int whispered);
  virtual int OnUserShown(const std::string& name, int32_t flags,
                          std::string& text);
  virtual int OnUserJoined(const std::string& name, int32_t flags,
                           std::string& text);
  virtual int OnUserFlags(const std::string& name, int32_t flags,
                          std::string& text);
  virtual int OnUserLeft(const std::string& name, int32_t flags,
                         std::string& text);
  // Inline: the bot's version of this, which nearly every line reaches,
  // calls it.
  virtual int OnChannelTalk(const std::string& name, int32_t,
                            std::string& text) {
    if (IsAddressedToMe(name, text)) OnTalk(name, text, 0);
    return 1;
  }
  virtual int OnBroadcast(const std::string& name, int32_t flags,
                          std::string& text);
  virtual int OnChannel(const std::string& name, int32_t flags,
                        std::string& text);
  virtual int OnWhisper(const std::string& name, int32_t flags,
                        std::string& text);
  virtual int OnWhisperSent(const std::string& name, int32_t flags,
                            std::string& text);
  virtual int OnEmote(const std::string& name, int32_t flags,
                      std::string& text);
  virtual int OnChannelFull(const std::string& name, int32_t flags,
                            std::string& text);
  virtual int OnChannelMissing(const std::string& name, int32_t flags,
                               std::string& text);
  virtual int OnChannelRestricted(const std::string& name, int32_t flags,
                                  std::string& text);
  virtual int OnInfo(const std::string& name, int32_t flags, std::string& text);
  virtual int OnError(const std::string& name, int32_t flags,
                      std::string& text);
  virtual int OnUniqueName(const std::string& name, int32_t flags,
                           std::string& text);

  // --- Conversation helpers ----------------------------------------------
  // 1 when a line of channel talk or an emote is meant for the bot.
  int IsAddressedToMe(const std::string& speaker, const std::string& text);
  // Removes the first occurrence of the lower-case own name.
  std::string& RemoveOwnName(std::string& text);
  // LowerCopy(uniqueName), made again only when the name has changed.
  const FoldedNeedle& OwnNameFolded();

  // --- Login and home channel --------------------------------------------
  // How long the server has to confirm a login, and how long the bot waits
  // before it looks whether it reached its home channel.
  static constexpr int kLoginConfirmationSeconds = 30;
  static constexpr int kHomeCheckDelaySeconds = 5;
  // How a session ended, for the pause before the next connection.
  enum class SessionEnd { kConnectionLost, kLoginRefused, kLoginUnconfirmed };
  // True while the bot is in its home channel (letter case aside).
  bool InHomeChannel() const;
  // Looks whether the bot is home `delaySeconds` from now, and asks the
  // server to take it there if not; an earlier look already due stays.
  void ScheduleHomeCheck(int delaySeconds);
  // Sends the bot home when a look is due and the bot is not there; the
  // receive loop calls it after every wait, mostly with no look due.
  void KeepHome() {
    if (homeCheckAt != 0) LookHome();
  }

  // --- State -------------------------------------------------------------
  struct LogCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  Platform& platform;
  std::unique_ptr<std::FILE, LogCloser> logFile;
  // Where the log lives, kept for ReopenLog.
  std::string logPath;
  int sock = -1;
  int backlogMuted = 0;
  UserList roster;
  std::string userName;
  std::string uniqueName;
  std::string password;
  std::string server;
  std::string homeChannel;
  std::string channel;
  std::string lastSpeaker;
  uint16_t port = 6112;
  // Which line leaves when: pacing, the server's quota, the waiting lines.
  OutputScheduler output;
  // When the current connection was made, in monotonic seconds.
  int64_t connectedAt = 0;
  // Why the last connection attempt failed: the address and the reason.
  std::string connectFailure;

  // The id of the line that the last Send or Reply made, or found waiting
  // unchanged in the queue; 0 when it was dropped.
  uint64_t lastLineId = 0;
  // The line that left last, and when (monotonic seconds).
  uint64_t lastSentLineId = 0;
  int64_t lastSentAt = -1;
  // The server command (a line that begins with '/', whispers aside) that
  // left last, and when: the server's error lines answer such commands.
  uint64_t lastCommandLineId = 0;
  int64_t lastCommandSentAt = -1;
  // When the line `id` left: -1 while it waits (or unless it left last).
  int64_t SentAtOf(uint64_t id) const {
    return id != 0 && id == lastSentLineId ? lastSentAt : -1;
  }

  // Per connection: whether the server has confirmed the login (its 2010
  // line), when the login line left, and the last few lines without a
  // leading digit it sent before confirming.
  bool loginConfirmed = false;
  int64_t loginSentAt = -1;
  uint64_t loginLineId = 0;
  std::deque<std::string> loginTranscript;
  SessionEnd sessionEnd = SessionEnd::kConnectionLost;
  // The pause after the next refused or unconfirmed login, in seconds.
  int loginRetryPause = 0;

  // Keeping to the home channel: when to look next (0: no look due), the
  // pause after the next try to return, and how many tries were made.
  int64_t homeCheckAt = 0;
  int homeRetryPause = 0;
  int homeTries = 0;

 private:
  // FlushQueue's work once the queue holds something.
  void DrainQueue();
  // KeepHome's work once a look is planned.
  void LookHome();
  // Send and Reply build their lines here, so that its room serves every
  // line and a reply costs no allocation.
  std::string outgoing_;
  // The fields of the line in hand: one set for every line, so that its
  // strings keep their room and a line costs no allocation. No event
  // operation dispatches a line.
  EventFields eventFields_;
  // Sends the line now or lets it wait; `loggable` limits its log entry,
  // and only a `counted` line weighs on the server's quota (the login does
  // not). A line cut to fit the quota is cut in place. Returns the line's
  // id, or 0 when it was dropped.
  uint64_t QueueOrSend(std::string& line, LinePurpose purpose,
                       size_t loggable = std::string::npos,
                       bool counted = true);
  void Transmit(const std::string& line, size_t loggable, uint64_t id);
  void NoteLineSent(uint64_t id);
  // Logs how many lines found no room, unless the log has had enough of
  // that; then the count goes on and comes later.
  void ReportDroppedLines();
  void WriteLogCounts();
  // The server's 2010 line: the login holds, so the home channel is next.
  void ConfirmLogin();
  // A line without a leading digit before the login was confirmed; false
  // when it refuses the login.
  bool NoteLoginLine(std::string_view line);
  // True, after logging why, when the login line left long enough ago and
  // the server has not confirmed it; `unfinishedLine` is what it sent after
  // its last line end (a prompt).
  bool LoginTimedOut(std::string_view unfinishedLine);
  // A server line fit to quote in the log: one line, cut short, the
  // password masked (left as it is only for comparing, never for the log).
  std::string QuotableServerText(std::string_view text,
                                 bool maskPassword = true) const;
  void HomeReached();

  // What the lines that Send and Reply make are for, and the number of the
  // last answer a LinesFor began.
  LinePurpose purpose_;
  uint64_t answers_ = 0;
  long long droppedLines_ = 0;
  long long droppedBans_ = 0;
  LogLimiter logLimiter_;

  // IsAddressedToMe for a line that holds the own name `me` (folded) or
  // comes from the last speaker: decided by its words.
  int IsAddressedByWords(const std::string& speaker, const std::string& text,
                         const std::string& me);
  // The name that ownNameFolded_ was made from.
  std::string ownNameSource_;
  FoldedNeedle ownNameFolded_;
};

// True when two channel names are the same, letter case and trailing
// blanks aside; an empty name is no channel.
bool SameChannel(std::string_view a, std::string_view b);

// Cuts a formatted line to the longest outgoing line, keeping the line end
// that its format ends in.
void CapOutgoingLine(std::string& line, const char* format);

}  // namespace vex

#endif  // VEX_BOT_CHAT_CLIENT_H_
