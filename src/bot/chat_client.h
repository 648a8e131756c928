#ifndef VEX_BOT_CHAT_CLIENT_H_
#define VEX_BOT_CHAT_CLIENT_H_

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversation/addressed_to_me.h"
#include "core/chat_event.h"
#include "core/connection.h"
#include "core/home_channel.h"
#include "core/log_file.h"
#include "core/log_limiter.h"
#include "core/login_watch.h"
#include "core/output_scheduler.h"
#include "core/sent_lines.h"
#include "platform/platform.h"
#include "users/channel.h"

namespace vex {

struct Settings;

// A plain chat client: the connection and its login, the receive loop,
// event dispatch to the On... operations, the channel it is in, who talks
// to it, paced output, the home channel and the log. It holds no state of
// its own but the signals' verdict, its output's pending purpose and the
// counts of dropped lines not yet logged; the parts below own the rest,
// each with its own file. The receive loop is the only place that waits.
// Time and the network come only through the platform.
class ChatClient {
 public:
  explicit ChatClient(Platform& platform);
  virtual ~ChatClient();
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // --- Settings ------------------------------------------------------------
  // Takes what a plain client uses of the configuration: the account, the
  // server, the home channel and the server's quota.
  virtual void ApplySettings(const Settings& settings);

  // --- Log ---------------------------------------------------------------
  int OpenLog(const char* path);
  // Appends "<ctime text> <message>\r\n" and flushes; 0 when no log is open.
  int Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A line that the owner must act on: to the log, and to the problem
  // stream (standard error) in the same words.
  int Problem(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void TellProblemsOn(std::FILE* stream) { log_.TellProblemsOn(stream); }
  void CloseLog();
  // Writes the log to `stream` from now on, and closes it with the log: a
  // log kept in memory (open_memstream) for the fuzzing harnesses.
  void LogToStream(std::FILE* stream) { log_.UseStream(stream); }
  // Opens the log's path afresh (after a rotation moved the file away);
  // when that fails the old stream stays. 1 when a fresh log is open.
  int ReopenLog();
  // Log for a line that others can make the bot write again and again: a
  // few of a kind a minute, then a count (LogLimiter). 1 when written.
  int LogLimited(LogKind kind, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  int LogLimitedV(LogKind kind, const char* format, va_list arguments)
      __attribute__((format(printf, 3, 0)));
  // Writes the counts of limited lines left out in minutes that are over;
  // the receive loop calls it after every wait, mostly with none.
  void FlushLogCounts() {
    if (log_.HasLeftOut() || droppedLines_ > 0 || droppedBans_ > 0 ||
        output_.HasDropped()) {
      WriteLogCounts();
    }
  }

  // --- Signals -------------------------------------------------------------
  // Acts on the signals the platform caught since the last look: SIGTERM
  // and SIGINT log "Stopping" and set stopRequested(); SIGHUP calls
  // OnHangUp, unless the bot is stopping. Returns stopRequested().
  bool ServiceSignals();
  // SIGHUP: reopens the log.
  virtual void OnHangUp();
  // Set once the process was asked to end: every wait gives up, and the
  // main loop returns.
  bool stopRequested() const { return stopRequested_; }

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
  int SendV(const char* format, va_list arguments)
      __attribute__((format(printf, 2, 0)));
  int SendFor(LinePurpose purpose, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  int Reply(int whispered, const std::string& speaker, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  int ReplyV(int whispered, const std::string& speaker, const char* format,
             va_list arguments) __attribute__((format(printf, 4, 0)));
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
    if (!output_.Empty()) DrainQueue();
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
  // The gate of talk: 0 while the output is backed up.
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
  // 1 when a line of channel talk or an emote is meant for the bot
  // (Addressing).
  int IsAddressedToMe(const std::string& speaker, const std::string& text) {
    return addressing_.IsAddressedToMe(speaker, text);
  }
  // Removes the first occurrence of the lower-case own name.
  std::string& RemoveOwnName(std::string& text) {
    return addressing_.RemoveOwnName(text);
  }
  // The last user whose talk the bot answered: his next line needs not
  // name the bot.
  const std::string& lastSpeaker() const { return addressing_.lastSpeaker(); }

  // --- Home channel ------------------------------------------------------
  // True while the bot is in its home channel (letter case aside).
  bool InHomeChannel() const;
  // Looks whether the bot is home `delaySeconds` from now, and asks the
  // server to take it there if not; an earlier look already due stays.
  void ScheduleHomeCheck(int delaySeconds);
  // Sends the bot home when a look is due and the bot is not there; the
  // receive loop calls it after every wait, mostly with no look due.
  void KeepHome() {
    if (home_.CheckPlanned()) LookHome();
  }

  // --- The parts, to look at ---------------------------------------------
  Platform& platform() const { return platform_; }
  const LogFile& logFile() const { return log_; }
  const Connection& connection() const { return connection_; }
  const LoginWatch& loginWatch() const { return loginWatch_; }
  const OutputScheduler& output() const { return output_; }
  const SentLines& sentLines() const { return sent_; }
  const HomeChannel& home() const { return home_; }
  const Channel& channel() const { return channel_; }

 protected:
  // The log, for the bot's own writers of it (NoteLog), and the output, for
  // test doubles that start from a booked clock or waiting lines: nothing
  // else changes these parts but the client's own operations.
  LogFile& mutableLog() { return log_; }
  OutputScheduler& mutableOutput() { return output_; }
  // Who the bot answers, for the bot's talk and for test doubles.
  Addressing& addressing() { return addressing_; }
  void SetLastSpeaker(std::string_view speaker) {
    addressing_.SetLastSpeaker(speaker);
  }
  // What LinesFor does: the purpose in force until EndLines, which is
  // given what BeginLines returned.
  LinePurpose BeginLines(LineClass lineClass);
  void EndLines(LinePurpose saved) { purpose_ = saved; }

 private:
  // FlushQueue's work once the queue holds something.
  void DrainQueue();
  // KeepHome's work once a look is planned.
  void LookHome();
  // Sends the line now or lets it wait; `loggable` limits its log entry,
  // and only a `counted` line weighs on the server's quota (the login does
  // not). A line cut to fit the quota is cut in place. Returns the line's
  // id, or 0 when it was dropped.
  uint64_t QueueOrSend(std::string& line, LinePurpose purpose,
                       size_t loggable = std::string::npos,
                       bool counted = true);
  void Transmit(const std::string& line, size_t loggable, uint64_t id);
  // Logs how many lines found no room, unless the log has had enough of
  // that; then the count goes on and comes later.
  void ReportDroppedLines();
  void WriteLogCounts();
  // The server's 2010 line: the login holds, so the home channel is next.
  void ConfirmLogin();

  Platform& platform_;
  LogFile log_;
  Connection connection_;
  LoginWatch loginWatch_;
  OutputScheduler output_;
  SentLines sent_;
  HomeChannel home_;
  Channel channel_;
  bool stopRequested_ = false;

  // What the lines that Send and Reply make are for, and the number of the
  // last answer a LinesFor began.
  LinePurpose purpose_;
  uint64_t answers_ = 0;
  // Lines the output dropped whose count the log has not yet taken.
  long long droppedLines_ = 0;
  long long droppedBans_ = 0;

  // Send and Reply build their lines here, so that its room serves every
  // line and a reply costs no allocation.
  std::string outgoing_;
  // The fields of the line in hand: one set for every line, so that its
  // strings keep their room and a line costs no allocation. No event
  // operation dispatches a line.
  EventFields eventFields_;
  Addressing addressing_{channel_};
};

// Cuts a formatted line to the longest outgoing line, keeping the line end
// that its format ends in.
void CapOutgoingLine(std::string& line, const char* format);

}  // namespace vex

#endif  // VEX_BOT_CHAT_CLIENT_H_
