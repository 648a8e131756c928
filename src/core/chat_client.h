#ifndef VEX_CORE_CHAT_CLIENT_H_
#define VEX_CORE_CHAT_CLIENT_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/chat_event.h"
#include "core/output_queue.h"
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

  // --- Connection --------------------------------------------------------
  int Connect();
  int Logon();
  void Disconnect();
  // Up to 10 attempts 5 seconds apart; 1 once connected and joined.
  int ConnectAndJoin();
  void SleepSeconds(int seconds);
  void SetHomeChannel(std::string_view channelName);
  // One turn of the main loop: connect and join, serve the connection until
  // it fails, close it. A connection that lasted less than 5 seconds is
  // followed by the same pause as a failed attempt.
  void RunConnectionCycle();

  // --- Paced output ------------------------------------------------------
  int MayTransmit(int length);
  // Puts the line on the socket; its log entry shows the first `loggable`
  // bytes.
  int SendNow(const std::string& line, size_t loggable = std::string::npos);
  int Send(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int Reply(int whispered, const std::string& speaker, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  void FlushQueue();

  // --- Receive loop and events -------------------------------------------
  int RunSession();
  int DispatchEvent(const char* line);

  // --- The handler interface ---------------------------------------------
  virtual int OnStart();
  virtual int OnShutdown();
  virtual void OnIdle();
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
  virtual int OnChannelTalk(const std::string& name, int32_t flags,
                            std::string& text);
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
  const std::string& OwnNameFolded();

  // --- State -------------------------------------------------------------
  struct LogCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  Platform& platform;
  std::unique_ptr<std::FILE, LogCloser> logFile;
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
  int64_t pacingClock = 0;
  OutputQueue outputQueue;
  // When the current connection was made, in monotonic seconds.
  int64_t connectedAt = 0;

 private:
  // Sends the line now or queues it; `loggable` limits its log entry.
  void QueueOrSend(std::string line, size_t loggable = std::string::npos);

  // The name that ownNameFolded_ was made from.
  std::string ownNameSource_;
  std::string ownNameFolded_;
};

// Cuts a formatted line to the longest outgoing line, keeping the line end
// that its format ends in.
std::string CapOutgoingLine(std::string line, const char* format);

}  // namespace vex

#endif  // VEX_CORE_CHAT_CLIENT_H_
