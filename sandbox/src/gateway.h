#ifndef VEX_SANDBOX_GATEWAY_H_
#define VEX_SANDBOX_GATEWAY_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "accounts.h"
#include "channel.h"
#include "status.h"

namespace sandbox {

// A line for one user, with its CR LF.
struct Delivery {
  ClientId to;
  std::string line;
};

// A line that a logged-in user sent, as the gateway understood it.
struct Heard {
  std::string name;
  std::string line;
};

// The server side of the line-oriented chat gateway, as a passive object:
// it is told that a client connected, sent a line or went away, and it
// answers with lines for clients, clients to close, transcript lines and the
// lines it heard. It never blocks and knows nothing of sockets or time, so
// tests drive it line by line.
//
// A client logs in with two lines, its account name (optionally preceded by
// the bytes 0x03 and 0x04) and its password, then gets "2010 NAME <name>".
// A name that is logged in already gets the first free "<name>#2",
// "<name>#3" and so on. After login, "/join <channel>" enters a channel and
// a line without a slash is talk there; the other slash commands are
// /rejoin, /me, /w (/whisper, /msg, /m), /kick, /ban, /unban, /designate,
// /ignore (/squelch) and /unsquelch (/unignore).
//
// Simulated users live only in here; to everybody else they look exactly
// like connected clients. Lines for them are delivered too, and dropped by
// the server.
class Gateway {
 public:
  explicit Gateway(Accounts accounts = Accounts());

  // A connection was accepted: it gets the banner and must log in.
  ClientId Connect();
  // One line from a client without its line end.
  void Receive(ClientId id, std::string_view line);
  // The client sent a line longer than the server takes; it was dropped.
  void LineTooLong(ClientId id);
  // The client has been connected too long without logging in.
  void LoginTimedOut(ClientId id);
  // The client is gone: it leaves its channel and its name is free again.
  void Disconnect(ClientId id);

  bool AwaitsPassword(ClientId id) const;
  bool IsLoggedIn(ClientId id) const;
  // The name of a logged-in user; empty before login.
  std::string NameOf(ClientId id) const;
  bool IsSimulated(ClientId id) const;
  // The channel of the connected client logged in under exactly `name`
  // (ASCII case ignored); none while he is in no channel or in the void.
  std::optional<std::string> ChannelOfClient(std::string_view name) const;

  // Simulated users. JoinSimulated logs the user in when he is new and
  // sends "/join <channel>" for him; ActAs sends any line for an existing
  // simulated user; LeaveSimulated logs him off.
  Status JoinSimulated(std::string_view name, std::string_view channel);
  Status ActAs(std::string_view name, std::string_view line);
  Status LeaveSimulated(std::string_view name);
  bool HasSimulated(std::string_view name) const;

  // Who is where, one line per channel, for the console.
  std::vector<std::string> Describe() const;

  // Adds a line of someone else's (the script's) to the transcript, in order
  // with the gateway's own lines.
  void Note(std::string line);

  std::vector<Delivery> TakeDeliveries();
  std::vector<ClientId> TakeClosures();
  std::vector<std::string> TakeTranscript();
  std::vector<Heard> TakeHeard();
  bool HasOutput() const;

 private:
  enum class Stage { kName, kPassword, kOnline, kClosed };

  struct User {
    ClientId id = 0;
    bool simulated = false;
    Stage stage = Stage::kName;
    std::string account;  // the name the client logged in with
    std::string name;     // the name everybody sees
    std::string channel;  // key of the channel he is in; empty when none
    bool in_void = false;
    std::set<std::string> ignored;  // lower-case names
  };

  using Handler = void (Gateway::*)(User& user, std::string_view arguments);

  User* Find(ClientId id);
  const User* Find(ClientId id) const;
  User* FindOnline(std::string_view name);
  const User* FindOnline(std::string_view name) const;
  User* FindSimulated(std::string_view name);
  Channel* ChannelOf(const User& user);
  const Channel* ChannelOf(const User& user) const;
  int FlagsOf(const User& user) const;
  std::string Where(const User& user) const;
  bool Ignores(const User& listener, const User& speaker) const;
  std::string UniqueName(std::string_view account) const;

  void Send(ClientId to, std::string line);
  void ToChannel(const Channel& channel, const std::string& line,
                 ClientId except = 0);
  void Info(const User& user, const std::string& text);
  void Error(const User& user, const std::string& text);

  void ReceiveName(User& user, std::string_view line);
  void ReceivePassword(User& user, std::string_view line);
  void Refuse(User& user, const std::string& reason);
  void LogIn(User& user);

  void Talk(User& user, std::string_view text);
  void RunCommand(User& user, std::string_view line);
  void Enter(User& user, const std::string& channel_name);
  void LeaveChannel(User& user);
  void SendToVoid(User& user);
  Channel* RequireOperator(User& user);
  User* RequireMember(User& user, Channel& channel, std::string_view name);

  void CommandJoin(User& user, std::string_view arguments);
  void CommandRejoin(User& user, std::string_view arguments);
  void CommandEmote(User& user, std::string_view arguments);
  void CommandWhisper(User& user, std::string_view arguments);
  void CommandKick(User& user, std::string_view arguments);
  void CommandBan(User& user, std::string_view arguments);
  void CommandUnban(User& user, std::string_view arguments);
  void CommandDesignate(User& user, std::string_view arguments);
  void CommandIgnore(User& user, std::string_view arguments);
  void CommandUnignore(User& user, std::string_view arguments);

  Accounts accounts_;
  ClientId next_id_ = 1;
  std::map<ClientId, User> users_;
  std::map<std::string, Channel> channels_;  // by lower-case name

  std::vector<Delivery> deliveries_;
  std::vector<ClientId> closures_;
  std::vector<std::string> transcript_;
  std::vector<Heard> heard_;
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_GATEWAY_H_
