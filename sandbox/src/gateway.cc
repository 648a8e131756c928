#include "gateway.h"

#include <utility>

#include "format.h"
#include "text.h"

namespace sandbox {

namespace {

// Where kicked and banned users go: a channel of their own where nobody
// hears them, until they join another.
constexpr char kVoidName[] = "The Void";

constexpr const char* kBanner[] = {
    "Welcome to vex-sandbox, a local chat server.",
    "Enter your account name and then your password, one a line.",
    "Once logged in, type /join <channel> to enter a channel.",
};

constexpr char kNotInChannel[] = "You are not in a channel.";
constexpr char kNotOperator[] = "You are not a channel operator.";
constexpr char kNotLoggedOn[] = "That user is not logged on.";
constexpr char kNotInYourChannel[] = "That user is not in your channel.";

std::string Quoted(std::string_view text) {
  return Format("\"%.*s\"", static_cast<int>(text.size()), text.data());
}

}  // namespace

Gateway::Gateway(Accounts accounts) : accounts_(std::move(accounts)) {}

// ---------------------------------------------------------------------------
// Connections and login.

ClientId Gateway::Connect() {
  const ClientId id = next_id_++;
  users_[id].id = id;
  for (const char* line : kBanner) Send(id, line);
  return id;
}

void Gateway::Receive(ClientId id, std::string_view line) {
  User* user = Find(id);
  if (user == nullptr) return;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  switch (user->stage) {
    case Stage::kName:
      ReceiveName(*user, line);
      return;
    case Stage::kPassword:
      ReceivePassword(*user, line);
      return;
    case Stage::kClosed:
      return;
    case Stage::kOnline:
      break;
  }
  const std::string clean = Sanitize(line);
  if (Trim(clean).empty()) return;
  heard_.push_back({user->name, clean});
  if (clean.front() == '/') {
    RunCommand(*user, clean);
  } else {
    Talk(*user, clean);
  }
}

void Gateway::ReceiveName(User& user, std::string_view line) {
  if (!line.empty() && line.front() == '\x03') line.remove_prefix(1);
  if (!line.empty() && line.front() == '\x04') line.remove_prefix(1);
  const std::string clean = Sanitize(line);
  const std::string_view name = Trim(clean);
  if (name.empty()) return;  // a person pressing return before the name
  if (!IsValidName(name)) {
    user.account = std::string(name);
    Refuse(user, "Invalid account name.");
    return;
  }
  user.account = std::string(name);
  user.stage = Stage::kPassword;
}

void Gateway::ReceivePassword(User& user, std::string_view line) {
  switch (accounts_.Check(user.account, line)) {
    case Accounts::Verdict::kAccepted:
      LogIn(user);
      return;
    case Accounts::Verdict::kUnknownAccount:
      Refuse(user, "Account does not exist.");
      return;
    case Accounts::Verdict::kWrongPassword:
      Refuse(user, "Incorrect password.");
      return;
  }
}

void Gateway::Refuse(User& user, const std::string& reason) {
  Send(user.id, Format("1019 ERROR %s", Quoted(reason).c_str()));
  Note(
      Format("login refused for %s: %s", user.account.c_str(), reason.c_str()));
  user.stage = Stage::kClosed;
  closures_.push_back(user.id);
}

void Gateway::LogIn(User& user) {
  user.name = UniqueName(user.account);
  user.stage = Stage::kOnline;
  Send(user.id, Format("2010 NAME %s", user.name.c_str()));
  if (user.name == user.account) {
    Note(Format("%s logged in", user.name.c_str()));
  } else {
    Note(Format("%s logged in as %s (the name was taken)", user.account.c_str(),
                user.name.c_str()));
  }
}

std::string Gateway::UniqueName(std::string_view account) const {
  if (FindOnline(account) == nullptr) return std::string(account);
  for (int n = 2;; ++n) {
    std::string candidate =
        Format("%.*s#%d", static_cast<int>(account.size()), account.data(), n);
    if (FindOnline(candidate) == nullptr) return candidate;
  }
}

void Gateway::LineTooLong(ClientId id) {
  const User* user = Find(id);
  if (user == nullptr || user->stage == Stage::kClosed) return;
  Error(*user, "Line too long.");
}

void Gateway::LoginTimedOut(ClientId id) {
  User* user = Find(id);
  if (user == nullptr) return;
  if (user->stage != Stage::kName && user->stage != Stage::kPassword) return;
  Refuse(*user, "Login timed out.");
}

void Gateway::Disconnect(ClientId id) {
  User* user = Find(id);
  if (user == nullptr) return;
  if (user->stage == Stage::kOnline) {
    LeaveChannel(*user);
    Note(Format("%s logged off", user->name.c_str()));
  }
  users_.erase(id);
}

// ---------------------------------------------------------------------------
// Queries.

Gateway::User* Gateway::Find(ClientId id) {
  const auto it = users_.find(id);
  return it == users_.end() ? nullptr : &it->second;
}

const Gateway::User* Gateway::Find(ClientId id) const {
  const auto it = users_.find(id);
  return it == users_.end() ? nullptr : &it->second;
}

Gateway::User* Gateway::FindOnline(std::string_view name) {
  for (auto& [id, user] : users_) {
    if (user.stage == Stage::kOnline && NamesEqual(user.name, name)) {
      return &user;
    }
  }
  return nullptr;
}

const Gateway::User* Gateway::FindOnline(std::string_view name) const {
  for (const auto& [id, user] : users_) {
    if (user.stage == Stage::kOnline && NamesEqual(user.name, name)) {
      return &user;
    }
  }
  return nullptr;
}

Gateway::User* Gateway::FindSimulated(std::string_view name) {
  User* user = FindOnline(name);
  return user != nullptr && user->simulated ? user : nullptr;
}

Channel* Gateway::ChannelOf(const User& user) {
  if (user.channel.empty()) return nullptr;
  const auto it = channels_.find(user.channel);
  return it == channels_.end() ? nullptr : &it->second;
}

const Channel* Gateway::ChannelOf(const User& user) const {
  if (user.channel.empty()) return nullptr;
  const auto it = channels_.find(user.channel);
  return it == channels_.end() ? nullptr : &it->second;
}

int Gateway::FlagsOf(const User& user) const {
  const Channel* channel = ChannelOf(user);
  return channel == nullptr ? kUserFlags : channel->FlagsOf(user.id);
}

std::string Gateway::Where(const User& user) const {
  if (const Channel* channel = ChannelOf(user)) {
    return Format("[%s] ", channel->name().c_str());
  }
  if (user.in_void) return Format("[%s] ", kVoidName);
  return std::string();
}

bool Gateway::Ignores(const User& listener, const User& speaker) const {
  return listener.ignored.count(Lower(speaker.name)) > 0;
}

bool Gateway::AwaitsPassword(ClientId id) const {
  const User* user = Find(id);
  return user != nullptr && user->stage == Stage::kPassword;
}

bool Gateway::IsLoggedIn(ClientId id) const {
  const User* user = Find(id);
  return user != nullptr && user->stage == Stage::kOnline;
}

std::string Gateway::NameOf(ClientId id) const {
  const User* user = Find(id);
  return user != nullptr && user->stage == Stage::kOnline ? user->name
                                                          : std::string();
}

bool Gateway::IsSimulated(ClientId id) const {
  const User* user = Find(id);
  return user != nullptr && user->simulated;
}

std::optional<std::string> Gateway::ChannelOfClient(
    std::string_view name) const {
  const User* user = FindOnline(name);
  if (user == nullptr || user->simulated) return std::nullopt;
  const Channel* channel = ChannelOf(*user);
  if (channel == nullptr) return std::nullopt;
  return channel->name();
}

std::vector<std::string> Gateway::Describe() const {
  std::vector<std::string> lines;
  for (const auto& [key, channel] : channels_) {
    std::string line = Format("[%s]", channel.name().c_str());
    for (ClientId member : channel.members()) {
      const User* user = Find(member);
      if (user == nullptr) continue;
      line += Format(" %s%s%s", user->name.c_str(),
                     channel.IsOperator(member) ? " (operator)" : "",
                     user->simulated ? " (simulated)" : "");
    }
    lines.push_back(std::move(line));
  }
  std::string elsewhere;
  for (const auto& [id, user] : users_) {
    if (user.stage != Stage::kOnline || !user.channel.empty()) continue;
    elsewhere += Format(" %s%s", user.name.c_str(),
                        user.in_void ? " (in the void)" : "");
  }
  if (!elsewhere.empty()) lines.push_back("not in a channel:" + elsewhere);
  if (lines.empty()) lines.push_back("nobody is logged in");
  return lines;
}

// ---------------------------------------------------------------------------
// Output.

void Gateway::Send(ClientId to, std::string line) {
  line += "\r\n";
  deliveries_.push_back({to, std::move(line)});
}

void Gateway::ToChannel(const Channel& channel, const std::string& line,
                        ClientId except) {
  for (ClientId member : channel.members()) {
    if (member != except) Send(member, line);
  }
}

void Gateway::Note(std::string line) { transcript_.push_back(std::move(line)); }

void Gateway::Info(const User& user, const std::string& text) {
  Send(user.id, Format("1018 INFO %s", Quoted(text).c_str()));
  Note(Format("%s(to %s) info: %s", Where(user).c_str(), user.name.c_str(),
              text.c_str()));
}

void Gateway::Error(const User& user, const std::string& text) {
  Send(user.id, Format("1019 ERROR %s", Quoted(text).c_str()));
  Note(Format("%s(to %s) error: %s", Where(user).c_str(),
              user.name.empty() ? user.account.c_str() : user.name.c_str(),
              text.c_str()));
}

std::vector<Delivery> Gateway::TakeDeliveries() {
  return std::exchange(deliveries_, {});
}

std::vector<ClientId> Gateway::TakeClosures() {
  return std::exchange(closures_, {});
}

std::vector<std::string> Gateway::TakeTranscript() {
  return std::exchange(transcript_, {});
}

std::vector<Heard> Gateway::TakeHeard() { return std::exchange(heard_, {}); }

bool Gateway::HasOutput() const {
  return !deliveries_.empty() || !closures_.empty() || !transcript_.empty() ||
         !heard_.empty();
}

// ---------------------------------------------------------------------------
// Channels.

void Gateway::Enter(User& user, const std::string& channel_name) {
  const std::string key = Lower(channel_name);
  auto it = channels_.find(key);
  if (it == channels_.end()) {
    it = channels_.emplace(key, Channel(channel_name)).first;
  }
  Channel& channel = it->second;
  const bool first = channel.Add(user.id);
  user.channel = key;
  user.in_void = false;

  Send(user.id, Format("1007 CHANNEL %s", Quoted(channel.name()).c_str()));
  for (ClientId member : channel.members()) {
    const User* other = Find(member);
    if (other == nullptr) continue;
    // The newcomer is an ordinary user until his rights are announced.
    const int flags = member == user.id ? kUserFlags : FlagsOf(*other);
    Send(user.id, Format("1001 USER %s %04x [CHAT]", other->name.c_str(),
                         static_cast<unsigned>(flags)));
  }
  ToChannel(channel,
            Format("1002 JOIN %s %04x [CHAT]", user.name.c_str(),
                   static_cast<unsigned>(kUserFlags)),
            user.id);
  Note(Format("[%s] %s joined", channel.name().c_str(), user.name.c_str()));
  if (first) {
    ToChannel(channel, Format("1009 USER %s %04x", user.name.c_str(),
                              static_cast<unsigned>(kOperatorFlags)));
    Note(Format("[%s] %s is now channel operator", channel.name().c_str(),
                user.name.c_str()));
  }
}

void Gateway::LeaveChannel(User& user) {
  user.in_void = false;
  Channel* channel = ChannelOf(user);
  user.channel.clear();
  if (channel == nullptr) return;
  const int flags = channel->FlagsOf(user.id);
  const std::optional<ClientId> heir = channel->Remove(user.id);
  ToChannel(*channel, Format("1003 LEAVE %s %04x", user.name.c_str(),
                             static_cast<unsigned>(flags)));
  Note(Format("[%s] %s left", channel->name().c_str(), user.name.c_str()));
  if (heir) {
    if (const User* new_op = Find(*heir)) {
      ToChannel(*channel, Format("1009 USER %s %04x", new_op->name.c_str(),
                                 static_cast<unsigned>(kOperatorFlags)));
      Note(Format("[%s] %s is now channel operator (designated heir)",
                  channel->name().c_str(), new_op->name.c_str()));
    }
  }
  if (channel->empty()) channels_.erase(Lower(channel->name()));
}

void Gateway::SendToVoid(User& user) {
  LeaveChannel(user);
  user.in_void = true;
  Send(user.id, Format("1007 CHANNEL %s", Quoted(kVoidName).c_str()));
  Send(user.id, Format("1001 USER %s %04x [CHAT]", user.name.c_str(),
                       static_cast<unsigned>(kUserFlags)));
  Note(Format("[%s] %s is in the void", kVoidName, user.name.c_str()));
}

// ---------------------------------------------------------------------------
// Talk and commands.

void Gateway::Talk(User& user, std::string_view text) {
  Channel* channel = ChannelOf(user);
  if (channel == nullptr) {
    Error(user, user.in_void ? "Nobody hears you in the void." : kNotInChannel);
    return;
  }
  const std::string line =
      Format("1005 TALK %s %04x %s", user.name.c_str(),
             static_cast<unsigned>(FlagsOf(user)), Quoted(text).c_str());
  for (ClientId member : channel->members()) {
    const User* listener = Find(member);
    if (member == user.id || listener == nullptr || Ignores(*listener, user)) {
      continue;
    }
    Send(member, line);
  }
  Note(Format("[%s] <%s> %.*s", channel->name().c_str(), user.name.c_str(),
              static_cast<int>(text.size()), text.data()));
}

void Gateway::RunCommand(User& user, std::string_view line) {
  static const struct {
    std::string_view word;
    Handler handler;
  } kCommands[] = {
      {"join", &Gateway::CommandJoin},
      {"rejoin", &Gateway::CommandRejoin},
      {"me", &Gateway::CommandEmote},
      {"emote", &Gateway::CommandEmote},
      {"w", &Gateway::CommandWhisper},
      {"whisper", &Gateway::CommandWhisper},
      {"msg", &Gateway::CommandWhisper},
      {"m", &Gateway::CommandWhisper},
      {"kick", &Gateway::CommandKick},
      {"ban", &Gateway::CommandBan},
      {"unban", &Gateway::CommandUnban},
      {"designate", &Gateway::CommandDesignate},
      {"ignore", &Gateway::CommandIgnore},
      {"squelch", &Gateway::CommandIgnore},
      {"unsquelch", &Gateway::CommandUnignore},
      {"unignore", &Gateway::CommandUnignore},
  };
  std::string_view arguments;
  const std::string word = Lower(SplitWord(line.substr(1), &arguments));
  for (const auto& command : kCommands) {
    if (command.word == word) {
      (this->*command.handler)(user, arguments);
      return;
    }
  }
  Error(user, "That is not a valid command.");
}

void Gateway::CommandJoin(User& user, std::string_view arguments) {
  const std::string_view name = Trim(arguments);
  if (name.empty()) {
    Error(user, "Usage: /join <channel>");
    return;
  }
  if (!IsValidChannelName(name)) {
    Error(user, "Invalid channel name.");
    return;
  }
  if (NamesEqual(name, kVoidName)) {
    SendToVoid(user);
    return;
  }
  const std::string key = Lower(name);
  if (user.channel == key) {
    Info(user, Format("You are already in channel %s.",
                      ChannelOf(user)->name().c_str()));
    return;
  }
  const auto existing = channels_.find(key);
  if (existing != channels_.end() && existing->second.IsBanned(user.name)) {
    Error(user, "You are banned from that channel.");
    Note(Format("[%s] %s was refused: banned", existing->second.name().c_str(),
                user.name.c_str()));
    return;
  }
  LeaveChannel(user);
  Enter(user, std::string(name));
}

void Gateway::CommandRejoin(User& user, std::string_view) {
  const Channel* channel = ChannelOf(user);
  if (channel == nullptr) {
    Error(user, kNotInChannel);
    return;
  }
  const std::string name = channel->name();
  LeaveChannel(user);
  Enter(user, name);
}

void Gateway::CommandEmote(User& user, std::string_view arguments) {
  const std::string_view text = arguments;
  if (Trim(text).empty()) {
    Error(user, "Usage: /me <text>");
    return;
  }
  Channel* channel = ChannelOf(user);
  if (channel == nullptr) {
    Error(user, user.in_void ? "Nobody sees you in the void." : kNotInChannel);
    return;
  }
  const std::string line =
      Format("1023 EMOTE %s %04x %s", user.name.c_str(),
             static_cast<unsigned>(FlagsOf(user)), Quoted(text).c_str());
  for (ClientId member : channel->members()) {
    const User* listener = Find(member);
    if (listener == nullptr || Ignores(*listener, user)) continue;
    Send(member, line);
  }
  Note(Format("[%s] * %s %.*s", channel->name().c_str(), user.name.c_str(),
              static_cast<int>(text.size()), text.data()));
}

void Gateway::CommandWhisper(User& user, std::string_view arguments) {
  std::string_view text;
  const std::string_view target_name = SplitWord(arguments, &text);
  if (target_name.empty() || text.empty()) {
    Error(user, "Usage: /w <name> <text>");
    return;
  }
  User* target = FindOnline(target_name);
  if (target == nullptr) {
    Error(user, kNotLoggedOn);
    return;
  }
  const bool ignored = Ignores(*target, user);
  if (!ignored) {
    Send(target->id,
         Format("1004 WHISPER %s %04x %s", user.name.c_str(),
                static_cast<unsigned>(FlagsOf(user)), Quoted(text).c_str()));
  }
  Send(user.id,
       Format("1010 WHISPER %s %04x %s", target->name.c_str(),
              static_cast<unsigned>(FlagsOf(*target)), Quoted(text).c_str()));
  Note(Format("%s%s -> %s (whisper): %.*s%s", Where(user).c_str(),
              user.name.c_str(), target->name.c_str(),
              static_cast<int>(text.size()), text.data(),
              ignored ? " (ignored)" : ""));
}

Channel* Gateway::RequireOperator(User& user) {
  Channel* channel = ChannelOf(user);
  if (channel == nullptr) {
    Error(user, kNotInChannel);
    return nullptr;
  }
  if (!channel->IsOperator(user.id)) {
    Error(user, kNotOperator);
    return nullptr;
  }
  return channel;
}

Gateway::User* Gateway::RequireMember(User& user, Channel& channel,
                                      std::string_view name) {
  User* member = FindOnline(name);
  if (member == nullptr || !channel.Contains(member->id)) {
    Error(user, kNotInYourChannel);
    return nullptr;
  }
  return member;
}

void Gateway::CommandKick(User& user, std::string_view arguments) {
  std::string_view reason;
  const std::string_view name = SplitWord(arguments, &reason);
  if (name.empty()) {
    Error(user, "Usage: /kick <name> [reason]");
    return;
  }
  Channel* channel = RequireOperator(user);
  if (channel == nullptr) return;
  User* target = RequireMember(user, *channel, name);
  if (target == nullptr) return;
  if (target->id == user.id) {
    Error(user, "You cannot kick yourself.");
    return;
  }
  const std::string because =
      reason.empty()
          ? std::string()
          : Format(" (%.*s)", static_cast<int>(reason.size()), reason.data());
  ToChannel(*channel,
            Format("1018 INFO \"%s was kicked out of the channel by %s%s.\"",
                   target->name.c_str(), user.name.c_str(), because.c_str()),
            target->id);
  Note(Format("[%s] %s kicked %s%s", channel->name().c_str(), user.name.c_str(),
              target->name.c_str(), because.c_str()));
  Send(target->id, Format("1018 INFO \"%s kicked you out of the channel%s.\"",
                          user.name.c_str(), because.c_str()));
  SendToVoid(*target);
}

void Gateway::CommandBan(User& user, std::string_view arguments) {
  std::string_view reason;
  const std::string_view name = SplitWord(arguments, &reason);
  if (name.empty()) {
    Error(user, "Usage: /ban <name> [reason]");
    return;
  }
  Channel* channel = RequireOperator(user);
  if (channel == nullptr) return;
  if (NamesEqual(name, user.name)) {
    Error(user, "You cannot ban yourself.");
    return;
  }
  if (!channel->Ban(name)) {
    Error(user, "That user is already banned.");
    return;
  }
  User* target = FindOnline(name);
  if (target != nullptr && !channel->Contains(target->id)) target = nullptr;
  const std::string shown =
      target != nullptr ? target->name : std::string(name);
  const std::string because =
      reason.empty()
          ? std::string()
          : Format(" (%.*s)", static_cast<int>(reason.size()), reason.data());
  ToChannel(*channel,
            Format("1018 INFO \"%s was banned by %s%s.\"", shown.c_str(),
                   user.name.c_str(), because.c_str()),
            target != nullptr ? target->id : 0);
  Note(Format("[%s] %s banned %s%s", channel->name().c_str(), user.name.c_str(),
              shown.c_str(), because.c_str()));
  if (target != nullptr) {
    Send(target->id, Format("1018 INFO \"%s banned you from the channel%s.\"",
                            user.name.c_str(), because.c_str()));
    SendToVoid(*target);
  }
}

void Gateway::CommandUnban(User& user, std::string_view arguments) {
  const std::string_view name = SplitWord(arguments, nullptr);
  if (name.empty()) {
    Error(user, "Usage: /unban <name>");
    return;
  }
  Channel* channel = RequireOperator(user);
  if (channel == nullptr) return;
  if (!channel->Unban(name)) {
    Error(user, "That user is not banned.");
    return;
  }
  const std::string shown(name);
  ToChannel(*channel, Format("1018 INFO \"%s was unbanned by %s.\"",
                             shown.c_str(), user.name.c_str()));
  Note(Format("[%s] %s unbanned %s", channel->name().c_str(), user.name.c_str(),
              shown.c_str()));
}

void Gateway::CommandDesignate(User& user, std::string_view arguments) {
  const std::string_view name = SplitWord(arguments, nullptr);
  if (name.empty()) {
    Error(user, "Usage: /designate <name>");
    return;
  }
  Channel* channel = RequireOperator(user);
  if (channel == nullptr) return;
  User* heir = RequireMember(user, *channel, name);
  if (heir == nullptr) return;
  if (heir->id == user.id) {
    Error(user, "You cannot designate yourself.");
    return;
  }
  channel->Designate(heir->id);
  Info(user, Format("%s is your new designated heir.", heir->name.c_str()));
  Note(Format("[%s] %s designated %s as heir", channel->name().c_str(),
              user.name.c_str(), heir->name.c_str()));
}

void Gateway::CommandIgnore(User& user, std::string_view arguments) {
  const std::string_view name = SplitWord(arguments, nullptr);
  if (name.empty()) {
    Error(user, "Usage: /ignore <name>");
    return;
  }
  if (NamesEqual(name, user.name)) {
    Error(user, "You cannot ignore yourself.");
    return;
  }
  user.ignored.insert(Lower(name));
  const std::string shown(name);
  Info(user, Format("Ignoring %s.", shown.c_str()));
  Note(Format("%s%s ignores %s", Where(user).c_str(), user.name.c_str(),
              shown.c_str()));
}

void Gateway::CommandUnignore(User& user, std::string_view arguments) {
  const std::string_view name = SplitWord(arguments, nullptr);
  if (name.empty()) {
    Error(user, "Usage: /unsquelch <name>");
    return;
  }
  const std::string shown(name);
  if (user.ignored.erase(Lower(name)) == 0) {
    Error(user, Format("You are not ignoring %s.", shown.c_str()));
    return;
  }
  Info(user, Format("%s is no longer ignored.", shown.c_str()));
  Note(Format("%s%s no longer ignores %s", Where(user).c_str(),
              user.name.c_str(), shown.c_str()));
}

// ---------------------------------------------------------------------------
// Simulated users.

Status Gateway::JoinSimulated(std::string_view name, std::string_view channel) {
  if (!IsValidName(name)) {
    return Status::Error(Format("'%.*s' is not a valid user name",
                                static_cast<int>(name.size()), name.data()));
  }
  User* user = FindOnline(name);
  if (user != nullptr && !user->simulated) {
    return Status::Error(Format(
        "%s is a connected client, not a simulated user", user->name.c_str()));
  }
  if (user == nullptr) {
    const ClientId id = next_id_++;
    user = &users_[id];
    user->id = id;
    user->simulated = true;
    user->stage = Stage::kOnline;
    user->account = std::string(name);
    user->name = std::string(name);
    Note(Format("%s logged in (simulated)", user->name.c_str()));
  }
  Receive(user->id, Format("/join %.*s", static_cast<int>(channel.size()),
                           channel.data()));
  return Status::Ok();
}

Status Gateway::ActAs(std::string_view name, std::string_view line) {
  User* user = FindSimulated(name);
  if (user == nullptr) {
    return Status::Error(Format("there is no simulated user %.*s",
                                static_cast<int>(name.size()), name.data()));
  }
  Receive(user->id, line);
  return Status::Ok();
}

Status Gateway::LeaveSimulated(std::string_view name) {
  User* user = FindSimulated(name);
  if (user == nullptr) {
    return Status::Error(Format("there is no simulated user %.*s",
                                static_cast<int>(name.size()), name.data()));
  }
  Disconnect(user->id);
  return Status::Ok();
}

bool Gateway::HasSimulated(std::string_view name) const {
  const User* user = FindOnline(name);
  return user != nullptr && user->simulated;
}

}  // namespace sandbox
