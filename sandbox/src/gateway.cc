/*
 * Keeps the state of every user, takes in the lines of clients and collects what has to go out.
 * Receive routes a line by the user's stage: login lines go to the prompt handlers, while lines of
 * logged-in users are recorded, weighed against the flood limit and then dispatched. Output is
 * only appended to queues, which the caller empties with the Take methods; each item is handed
 * over once. A user names his channel by key and the channel lists its members by id, so both
 * sides have to change together.
 */
#include "gateway.h"

#include <utility>

#include "format.h"
#include "text.h"

namespace sandbox {

namespace {

// Talk longer than this is refused whatever the flood limit says.
constexpr size_t kLongestTalk = 200;

}  // namespace

Gateway::Gateway(Accounts accounts, GatewaySettings settings)
    : accounts_(std::move(accounts)), settings_(std::move(settings)) {}

// ---------------------------------------------------------------------------
// Connections.

ClientId Gateway::Connect(std::string address) {
  // Ids start at 1 and are not reused, which leaves 0 free to mean nobody in the "except"
  // arguments.
  const ClientId id = next_id_++;
  User& user = users_[id];
  user.id = id;
  user.address = std::move(address);
  return id;
}

void Gateway::Receive(ClientId id, std::string_view line, Millis now) {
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
    // Until the first byte has shown a line client, and once the connection is to be closed, lines
    // are dropped without an answer.
    case Stage::kConnected:
    case Stage::kClosed:
      return;
    case Stage::kOnline:
      break;
  }
  const std::string clean = Sanitize(line);
  if (Trim(clean).empty()) return;
  // Recorded before the flood check, so lines that are then refused are reported as heard too.
  heard_.push_back({user->name, clean});
  if (!WithinFloodLimit(*user, line, now)) return;
  Dispatch(*user, clean);
}

// False means the line must go no further. The weight is booked before the length is checked, so
// overlong talk costs units as well. With nothing spent before, talk of 161 to 200 characters
// weighs 5 units and gets the message quota error, 201 characters get the line length error, and
// 361 weigh 10 and end the connection. The line must not be empty, since its first character is
// read.
bool Gateway::WithinFloodLimit(User& user, std::string_view line, Millis now) {
  if (user.simulated || !settings_.flood_limit) return true;
  const FloodLimit::Verdict verdict = user.flood.Count(line, now);
  if (verdict == FloodLimit::Verdict::kDisconnect) {
    Note(Format("%s was disconnected for flooding", user.name.c_str()));
    LogOff(user);
    // The entry stays in users_ until Disconnect; the closed stage makes Receive ignore further
    // lines and keeps Disconnect from logging him off a second time.
    user.stage = Stage::kClosed;
    closures_.push_back(user.id);
    return false;
  }
  const bool talk = line.front() != '/';
  if (talk && line.size() > kLongestTalk) {
    Error(user, "Your line length quota has been exceeded!");
    return false;
  }
  if (verdict == FloodLimit::Verdict::kRefuse) {
    Error(user, "Your message quota has been exceeded!");
    if (!talk) Error(user, "You are sending commands too quickly.");
    return false;
  }
  return true;
}

void Gateway::LineTooLong(ClientId id) {
  // Before login an answer would break the prompt's line; the client simply
  // stays at its prompt.
  const User* user = Find(id);
  if (user == nullptr || user->stage != Stage::kOnline) return;
  Error(*user, "Line too long.");
}

void Gateway::Disconnect(ClientId id) {
  User* user = Find(id);
  if (user == nullptr) return;
  if (user->stage == Stage::kOnline) LogOff(*user);
  users_.erase(id);
}

void Gateway::LogOff(User& user) {
  LeaveChannel(user);
  Note(Format("%s logged off", user.name.c_str()));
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

// Only logged-in users are found by name; one still at the prompts or already closed does not
// match.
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

// Null in the void as well, since going there clears the channel key.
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

// Temporary operator is a matter of the channel, not of the user's rights, so the bit is looked up
// in his current channel and is gone once he has left; callers who need the old flags must take
// them before. A fresh temporary operator shows 0x12 even if he also has voice, but 0x18 if he is
// an operator by account.
int Gateway::FlagsOf(const User& user, const User* viewer) const {
  int rights = user.rights;
  const Channel* channel = ChannelOf(user);
  if (channel != nullptr && channel->IsTempOp(user.id)) rights |= kFlagTempOp;
  int flags = ShownRights(rights);
  if (user.fresh) flags |= kFlagGateway;
  if (viewer != nullptr && Ignores(*viewer, user)) flags |= kFlagSquelched;
  return flags;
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

// ---------------------------------------------------------------------------
// Output.

void Gateway::Send(ClientId to, const std::string& line) {
  // Recorded without the line end. A line for an unknown id is still queued for delivery.
  if (const User* user = Find(to)) Told(*user, line);
  deliveries_.push_back({to, line + "\r\n"});
}

void Gateway::SendRaw(ClientId to, std::string bytes) {
  deliveries_.push_back({to, std::move(bytes)});
}

void Gateway::Told(const User& user, const std::string& line) {
  if (user.simulated) return;
  // Before he is online only the name typed at the prompt is known; lines sent before he typed one
  // are not recorded.
  const std::string& name =
      user.stage == Stage::kOnline ? user.name : user.account;
  if (!name.empty()) told_.push_back({name, line});
}

void Gateway::ToChannel(const Channel& channel, const std::string& line,
                        ClientId except) {
  for (ClientId member : channel.members()) {
    if (member != except) Send(member, line);
  }
}

// The line is built anew for each listener, because the squelch bit depends on who reads it: flags
// 0x02 reach a listener who ignores the subject as 0x22.
void Gateway::AboutToChannel(const Channel& channel, const User& subject,
                             int flags, const LineFor& line, ClientId except) {
  for (ClientId member : channel.members()) {
    const User* listener = Find(member);
    if (member == except || listener == nullptr) continue;
    Send(member,
         line(Ignores(*listener, subject) ? flags | kFlagSquelched : flags));
  }
}

void Gateway::AnnounceFlags(const Channel& channel, const User& subject) {
  const LineFor line = [&](int flags) {
    return Format("1009 USER %s %04x", subject.name.c_str(),
                  static_cast<unsigned>(flags));
  };
  AboutToChannel(channel, subject, FlagsOf(subject), line);
  AboutToChannel(channel, subject, FlagsOf(subject), line);
}

void Gateway::Note(std::string line) { transcript_.push_back(std::move(line)); }

// Goes to the user and, with his place in front, to the transcript. Where the transcript needs
// other words or none, Send is used alone.
void Gateway::Info(const User& user, const std::string& text) {
  Send(user.id, Format("1018 INFO \"%s\"", text.c_str()));
  Note(Format("%s(to %s) info: %s", Where(user).c_str(), user.name.c_str(),
              text.c_str()));
}

void Gateway::Error(const User& user, const std::string& text) {
  Send(user.id, Format("1019 ERROR \"%s\"", text.c_str()));
  Note(Format("%s(to %s) error: %s", Where(user).c_str(), user.name.c_str(),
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

std::vector<Heard> Gateway::TakeTold() { return std::exchange(told_, {}); }

// Has to cover every queue that a Take method empties, or items in the one left out could go
// unnoticed.
bool Gateway::HasOutput() const {
  return !deliveries_.empty() || !closures_.empty() || !transcript_.empty() ||
         !heard_.empty() || !told_.empty();
}

}  // namespace sandbox
