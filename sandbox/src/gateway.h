#ifndef VEX_SANDBOX_GATEWAY_H_
#define VEX_SANDBOX_GATEWAY_H_

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "accounts.h"
#include "channel.h"
#include "channel_rules.h"
#include "flags.h"
#include "flood_limit.h"
#include "millis.h"
#include "status.h"

namespace sandbox {

// Every login lands here first; it never makes anyone temporary operator.
inline constexpr char kLobbyName[] = "Chat";
// Where banned and refused users go: nobody hears them there.
inline constexpr char kVoidName[] = "The Void";

// Bytes for one user: whole lines with their CR LF, or a prompt without.
struct Delivery {
  ClientId to;
  std::string bytes;
};

// A line that a logged-in user sent, as the gateway understood it, or a
// whole line the gateway sent to a connected client (without its CR LF).
struct Heard {
  std::string name;
  std::string line;
};

struct GatewaySettings {
  // The flood limit and the longest line of talk, for connected clients.
  bool flood_limit = true;
  // /designate and heirs, which a real server of this gateway lacks.
  bool designate = false;
  ChannelRules rules;
};

// The server side of the line-oriented chat gateway, as a passive object:
// it is told that a client connected, sent a line or went away, and it
// answers with bytes for clients, clients to close, transcript lines and the
// lines it heard. It never blocks and reads no clock: the time comes with
// every line, so tests drive it line by line.
//
// It behaves as a real server of this gateway does, byte for byte where
// that is known: the banner and prompts of the login, the lobby and message
// of the day, the flags, who may kick and ban, The Void, the replies to
// every command and the flood limit. Its own inventions (texts a real
// server was never seen to send) are listed in the README.
//
// Simulated users live only in here; to everybody else they look exactly
// like connected clients. Lines for them are delivered too, and dropped by
// the server. They are not held to the flood limit.
class Gateway {
 public:
  explicit Gateway(Accounts accounts = Accounts(),
                   GatewaySettings settings = GatewaySettings());

  // A connection was accepted from `address`; it hears nothing until its
  // first byte has shown it to be a line client.
  ClientId Connect(std::string address = "127.0.0.1");
  // The client's first byte was 0x03: it gets the banner and the prompt.
  void LineClient(ClientId id);
  // One line from a client without its line end, 0x03 and 0x04 bytes
  // already dropped.
  void Receive(ClientId id, std::string_view line, Millis now);
  // The client sent a line longer than the server takes; it was dropped.
  // Only a logged-in client is told.
  void LineTooLong(ClientId id);
  // The client is gone: it leaves its channel and its name is free again.
  void Disconnect(ClientId id);

  bool AwaitsPassword(ClientId id) const;
  bool IsLoggedIn(ClientId id) const;
  // The name of a logged-in user; empty before login.
  std::string NameOf(ClientId id) const;
  bool IsSimulated(ClientId id) const;
  // The channel of the connected client logged in under `name` (ASCII case
  // ignored), the lobby included; none while he is in no channel or in the
  // void.
  std::optional<std::string> ChannelOfClient(std::string_view name) const;

  // Simulated users. JoinSimulated logs the user in when he is new (he
  // takes the rights of an account of his name) and sends "/join <channel>"
  // for him; ActAs sends any line for an existing simulated user;
  // LeaveSimulated logs him off.
  Status JoinSimulated(std::string_view name, std::string_view channel);
  Status ActAs(std::string_view name, std::string_view line);
  Status LeaveSimulated(std::string_view name);
  bool HasSimulated(std::string_view name) const;

  // Gives a logged-in user, connected or simulated, exactly these rights:
  // "admin", "operator", "voice", "tempop" (in his channel) or "none". His
  // channel (or he alone, in none) is told with 1009 lines.
  Status Grant(std::string_view name, std::string_view rights);
  // A channel rule as ChannelRules::Apply takes it.
  Status SetRule(std::string_view rule);

  // Who is where, one line per channel, for the console.
  std::vector<std::string> Describe() const;

  // Adds a line of someone else's (the script's) to the transcript, in order
  // with the gateway's own lines.
  void Note(std::string line);

  std::vector<Delivery> TakeDeliveries();
  std::vector<ClientId> TakeClosures();
  std::vector<std::string> TakeTranscript();
  // Lines logged-in users sent.
  std::vector<Heard> TakeHeard();
  // Lines sent to connected clients, under the name they logged in (or try
  // to log in) with.
  std::vector<Heard> TakeTold();
  bool HasOutput() const;

 private:
  enum class Stage { kConnected, kName, kPassword, kOnline, kClosed };

  struct User {
    ClientId id = 0;
    bool simulated = false;
    Stage stage = Stage::kConnected;
    std::string address;  // shown in the banner
    std::string account;  // the name typed at the last prompt
    std::string name;     // the name everybody sees, once logged in
    int rights = 0;       // administrator, operator and voice bits
    bool fresh = true;    // flag 0x10: has not used /join yet
    std::string channel;  // key of the channel he is in; empty when none
    bool in_void = false;
    std::set<std::string> ignored;  // lower-case names
    FloodLimit flood;
  };

  using Handler = void (Gateway::*)(User& user, std::string_view arguments);
  // A line about someone, made for one listener from the flags that
  // listener sees.
  using LineFor = std::function<std::string(int flags)>;

  // gateway.cc: lookups and output.
  User* Find(ClientId id);
  const User* Find(ClientId id) const;
  User* FindOnline(std::string_view name);
  const User* FindOnline(std::string_view name) const;
  User* FindSimulated(std::string_view name);
  Channel* ChannelOf(const User& user);
  const Channel* ChannelOf(const User& user) const;
  // The flags of `user` as `viewer` sees them (0x20 when the viewer
  // squelched him).
  int FlagsOf(const User& user, const User* viewer = nullptr) const;
  std::string Where(const User& user) const;
  bool Ignores(const User& listener, const User& speaker) const;

  void Send(ClientId to, const std::string& line);
  void SendRaw(ClientId to, std::string bytes);
  void Told(const User& user, const std::string& line);
  void ToChannel(const Channel& channel, const std::string& line,
                 ClientId except = 0);
  // `flags` are the subject's flags without the squelch bit, which is added
  // for each listener who squelched him.
  void AboutToChannel(const Channel& channel, const User& subject, int flags,
                      const LineFor& line, ClientId except = 0);
  // "1009 USER <name> <flags>" twice to the channel, as a real server does.
  void AnnounceFlags(const Channel& channel, const User& subject);
  void Info(const User& user, const std::string& text);
  void Error(const User& user, const std::string& text);
  bool WithinFloodLimit(User& user, std::string_view line, Millis now);
  void LogOff(User& user);

  // gateway_login.cc: the prompts, the lobby and the welcome.
  void ReceiveName(User& user, std::string_view line);
  void ReceivePassword(User& user, std::string_view line);
  void RefuseLogin(User& user, const char* message, const char* reason);
  void LogIn(User& user);
  void Welcome(const User& user);

  // gateway_channels.cc: entering and leaving channels.
  // `stale` are the flags he had before: the others see him come with
  // those, and learn the new ones from 1009 lines right after.
  void Enter(User& user, const std::string& channel_name, int stale);
  void LeaveChannel(User& user);
  void SendToVoid(User& user);
  void CommandJoin(User& user, std::string_view arguments);
  void CommandRejoin(User& user, std::string_view arguments);

  // gateway_commands.cc: talk and the other commands.
  void Dispatch(User& user, std::string_view line);
  void Talk(User& user, std::string_view text);
  Channel* RequireChannel(User& user);
  User* RequireMember(User& user, Channel& channel, std::string_view name);
  void CommandEmote(User& user, std::string_view arguments);
  void CommandWhisper(User& user, std::string_view arguments);
  void CommandKick(User& user, std::string_view arguments);
  void CommandBan(User& user, std::string_view arguments);
  void CommandUnban(User& user, std::string_view arguments);
  void CommandDesignate(User& user, std::string_view arguments);
  void CommandIgnore(User& user, std::string_view arguments);
  void CommandUnignore(User& user, std::string_view arguments);

  Accounts accounts_;
  GatewaySettings settings_;
  ClientId next_id_ = 1;
  std::map<ClientId, User> users_;
  std::map<std::string, Channel> channels_;  // by lower-case name

  std::vector<Delivery> deliveries_;
  std::vector<ClientId> closures_;
  std::vector<std::string> transcript_;
  std::vector<Heard> heard_;
  std::vector<Heard> told_;
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_GATEWAY_H_
