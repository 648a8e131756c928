// Entering and leaving channels: /join with the channel rules, /rejoin,
// The Void, temporary operator rights and the lines everyone gets.

#include "format.h"
#include "gateway.h"
#include "text.h"

namespace sandbox {

namespace {

constexpr char kTempOpInfo[] = "you are now tempOP for this channel";

bool IsLobby(std::string_view channel) {
  return NamesEqual(channel, kLobbyName);
}

}  // namespace

// Adds the user to the channel, creating it if needed, and tells him and the others. He must have
// left his old channel before, since his key is overwritten here. The lobby is treated apart: it
// makes nobody temporary operator and gets no 1009 lines and no transcript notes.
void Gateway::Enter(User& user, const std::string& channel_name, int stale) {
  const bool lobby = IsLobby(channel_name);
  const std::string key = Lower(channel_name);
  auto it = channels_.find(key);
  if (it == channels_.end()) {
    it = channels_.emplace(key, Channel(lobby ? kLobbyName : channel_name))
             .first;
  }
  Channel& channel = it->second;
  // Asked before Add puts him in, while an empty channel still shows as empty.
  const bool first = channel.empty() && !lobby;
  channel.Add(user.id);
  user.channel = key;
  user.in_void = false;

  Send(user.id, Format("1007 CHANNEL \"%s\"", channel.name().c_str()));
  if (first) {
    channel.SetTempOp(user.id, true);
    Send(user.id, Format("1018 INFO \"%s\"", kTempOpInfo));
    // His own lines carry the old flags too; AnnounceFlags below sends the new ones to all
    // members, himself included.
    Send(user.id, Format("1009 USER %s %04x", user.name.c_str(),
                         static_cast<unsigned>(stale)));
  }
  // Himself first, then the others from the newest to the oldest.
  Send(user.id, Format("1001 USER %s %04x [CHAT]", user.name.c_str(),
                       static_cast<unsigned>(stale)));
  const std::vector<ClientId>& members = channel.members();
  for (auto member = members.rbegin(); member != members.rend(); ++member) {
    const User* other = Find(*member);
    if (other == nullptr || other->id == user.id) continue;
    Send(user.id, Format("1001 USER %s %04x [CHAT]", other->name.c_str(),
                         static_cast<unsigned>(FlagsOf(*other, &user))));
  }
  AboutToChannel(
      channel, user, stale,
      [&](int flags) {
        return Format("1002 JOIN %s %04x [CHAT]", user.name.c_str(),
                      static_cast<unsigned>(flags));
      },
      user.id);
  if (lobby) return;
  AnnounceFlags(channel, user);
  Note(Format("[%s] %s joined", channel.name().c_str(), user.name.c_str()));
  if (first) {
    Note(Format("[%s] %s is now temporary operator", channel.name().c_str(),
                user.name.c_str()));
  }
}

// For a user in no channel this only clears the void mark and the key, so a second call in a row
// changes nothing more.
void Gateway::LeaveChannel(User& user) {
  user.in_void = false;
  Channel* channel = ChannelOf(user);
  if (channel == nullptr) {
    user.channel.clear();
    return;
  }
  // Taken while he is still a member: after the removal a temporary operator without other rights
  // would be announced as leaving with 0000 instead of 0002.
  const int flags = FlagsOf(user);
  const std::string key = user.channel;
  user.channel.clear();
  const std::optional<ClientId> heir = channel->Remove(user.id);
  // He is off the member list by now, so only those who stay get the line.
  AboutToChannel(*channel, user, flags, [&](int seen) {
    return Format("1003 LEAVE %s %04x", user.name.c_str(),
                  static_cast<unsigned>(seen));
  });
  if (!IsLobby(key)) {
    Note(Format("[%s] %s left", channel->name().c_str(), user.name.c_str()));
  }
  if (const User* new_op = heir ? Find(*heir) : nullptr) {
    Send(new_op->id, Format("1018 INFO \"%s\"", kTempOpInfo));
    AnnounceFlags(*channel, *new_op);
    Note(Format("[%s] %s is now temporary operator (designated heir)",
                channel->name().c_str(), new_op->name.c_str()));
  }
  // Comes last because the channel is used up to here. Whoever joins next gets a new channel and,
  // outside the lobby, becomes its temporary operator.
  if (channel->empty()) channels_.erase(key);
}

// The void is only a mark on the user, without an entry in channels_, so those in it have no
// member list through which they could hear each other.
void Gateway::SendToVoid(User& user) {
  LeaveChannel(user);
  user.in_void = true;
  Send(user.id, Format("1007 CHANNEL \"%s\"", kVoidName));
  Note(Format("[%s] %s is in the void", kVoidName, user.name.c_str()));
}

// A missing or invalid name, the place he is in already and a restricted channel leave him where
// he is. Past those checks he loses his old channel in any case, and a ban, an operators-only rule
// or a full channel puts him in the void.
void Gateway::CommandJoin(User& user, std::string_view arguments) {
  const std::string_view name = Trim(arguments);
  if (name.empty()) {
    Send(user.id,
         "1018 INFO \"Moves you to another channel; a channel nobody is in "
         "is created.\"");
    Send(user.id,
         "1018 INFO \"Channel names may hold blanks and ignore letter "
         "case.\"");
    Error(user, "Usage: /join <channel>");
    return;
  }
  if (!IsValidChannelName(name)) {
    Error(user, "Invalid channel name.");
    return;
  }
  // Where he is already: not a word.
  if (user.in_void ? NamesEqual(name, kVoidName)
                   : user.channel == Lower(name)) {
    return;
  }
  // Taken before he leaves, while the temporary operator bit of the old channel and the 0x10 bit
  // still show.
  const int stale = FlagsOf(user);
  const ChannelRule* rule = settings_.rules.Find(name);
  // One line for the transcript that names the channel.
  const auto refuse = [&](const std::string& text) {
    Send(user.id, Format("1019 ERROR \"%s\"", text.c_str()));
    Note(Format("[%.*s] %s was refused: %s", static_cast<int>(name.size()),
                name.data(), user.name.c_str(), text.c_str()));
  };
  if (rule != nullptr && rule->restricted) {
    refuse(Format("Channel %s is a RESTRICTED Channel!", rule->name.c_str()));
    return;
  }
  if (NamesEqual(name, kVoidName)) {
    LeaveChannel(user);
    user.fresh = false;
    SendToVoid(user);
    return;
  }
  const auto existing = channels_.find(Lower(name));
  const Channel* target =
      existing == channels_.end() ? nullptr : &existing->second;
  const size_t members = target == nullptr ? 0 : target->members().size();
  // Decided before he leaves but acted on afterwards. A limit of 2 turns away the third member,
  // and a limit of 0 turns away everybody, even when the channel does not exist yet. Only the
  // user's own rights open an operators-only channel; being temporary operator elsewhere does not
  // count.
  const char* refusal = nullptr;
  if (target != nullptr && target->IsBanned(user.name)) {
    refusal = "You are banned from that channel.";
  } else if (rule != nullptr && rule->operators_only &&
             (user.rights & (kFlagAdministrator | kFlagOperator)) == 0) {
    refusal = "That channel is for Admins/Operators only.";
  } else if (rule != nullptr && rule->limit >= 0 &&
             members >= static_cast<size_t>(rule->limit)) {
    refusal = "The channel is currently full.";
  }
  // The old channel is left even when the new one turns him away.
  LeaveChannel(user);
  user.fresh = false;
  if (refusal != nullptr) {
    refuse(refusal);
    SendToVoid(user);
    return;
  }
  Enter(user, std::string(name), stale);
}

void Gateway::CommandRejoin(User& user, std::string_view) {
  const Channel* channel = ChannelOf(user);
  if (channel == nullptr) {
    Error(user, "You are not in a channel.");
    return;
  }
  // Alone, he finds the channel empty and so becomes temporary operator
  // again; with others there, his rights here are gone.
  const std::string name = channel->name();
  const int stale = FlagsOf(user);
  LeaveChannel(user);
  Enter(user, name, stale);
}

}  // namespace sandbox
