// What the script and the console may do that no client can: simulated
// users, rights given at will, channel rules, and a look at who is where.

#include "format.h"
#include "gateway.h"
#include "text.h"

namespace sandbox {

namespace {

// Null means that there is nothing to show. Callers must test for it before handing the result to
// a %s.
const char* RightsWord(int flags) {
  switch (ShownRights(flags)) {
    case kFlagAdministrator:
      return "admin";
    case kFlagOperator:
      return "operator";
    case kFlagTempOp:
      return "tempOP";
    case kFlagVoice:
      return "voice";
    default:
      return nullptr;
  }
}

}  // namespace

// Logs the user in if need be, then has him join. Called again for the same name it reuses the
// user and only sends another join, so it also moves him between channels.
Status Gateway::JoinSimulated(std::string_view name, std::string_view channel) {
  if (!IsValidName(name)) {
    return Status::Error(Format("'%.*s' is not a valid user name",
                                static_cast<int>(name.size()), name.data()));
  }
  User* user = FindOnline(name);
  // A real client's name is refused, so that a script cannot steer somebody's connection.
  if (user != nullptr && !user->simulated) {
    return Status::Error(Format(
        "%s is a connected client, not a simulated user", user->name.c_str()));
  }
  if (user == nullptr) {
    const ClientId id = next_id_++;
    user = &users_[id];
    user->id = id;
    user->simulated = true;
    // The account and the simulated mark must be set before LogIn, which copies the account into
    // the name and picks its log entry by the mark. No password is checked on this path.
    user->account = std::string(name);
    LogIn(*user);
  }
  // The join is handed in as if the user had typed it, and so goes through the same command as a
  // client's. Ok means only that it was handed in, not that the channel let him in.
  Receive(
      user->id,
      Format("/join %.*s", static_cast<int>(channel.size()), channel.data()),
      0);
  return Status::Ok();
}

// The line may be talk or a slash command, as from a client. A connected client's name is not
// accepted.
Status Gateway::ActAs(std::string_view name, std::string_view line) {
  User* user = FindSimulated(name);
  if (user == nullptr) {
    return Status::Error(Format("there is no simulated user %.*s",
                                static_cast<int>(name.size()), name.data()));
  }
  Receive(user->id, line, 0);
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

// Every test that can fail comes before the first change, so a refused grant leaves the rights as
// they were.
Status Gateway::Grant(std::string_view name, std::string_view rights) {
  User* user = FindOnline(name);
  if (user == nullptr) {
    return Status::Error(Format("nobody named %.*s is logged in",
                                static_cast<int>(name.size()), name.data()));
  }
  const std::string word = Lower(Trim(rights));
  int account_rights = 0;
  // Kept apart from account_rights because tempOP belongs to the channel, while the other rights
  // belong to the user. "tempop" thus sets user->rights to 0 and marks him in the channel; "voice"
  // sets kFlagVoice and clears any such mark.
  const bool temp_op = word == "tempop";
  if (word == "admin") {
    account_rights = kFlagAdministrator;
  } else if (word == "operator") {
    account_rights = kFlagOperator;
  } else if (word == "voice") {
    account_rights = kFlagVoice;
  } else if (!temp_op && word != "none") {
    return Status::Error("rights are admin, operator, voice, tempop or none");
  }
  Channel* channel = ChannelOf(*user);
  // Tested for tempop only; the other words can be granted in the lobby or in no channel at all.
  if (temp_op &&
      (channel == nullptr || NamesEqual(channel->name(), kLobbyName))) {
    return Status::Error(
        Format("%s is in no channel that has operators", user->name.c_str()));
  }
  // Has to be read before SetTempOp overwrites it. It limits the notice to a real change, so
  // granting tempop twice sends the notice once.
  const bool was_temp_op = channel != nullptr && channel->IsTempOp(user->id);
  user->rights = account_rights;
  if (channel != nullptr) channel->SetTempOp(user->id, temp_op);
  if (temp_op && !was_temp_op) {
    Send(user->id, "1018 INFO \"you are now tempOP for this channel\"");
  }
  // Inside a channel the new flags are announced there; without one, only the user himself is
  // told.
  if (channel != nullptr) {
    AnnounceFlags(*channel, *user);
  } else {
    Send(user->id, Format("1009 USER %s %04x", user->name.c_str(),
                          static_cast<unsigned>(FlagsOf(*user))));
  }
  Note(Format("%s%s now has the rights: %s", Where(*user).c_str(),
              user->name.c_str(), word.c_str()));
  return Status::Ok();
}

Status Gateway::SetRule(std::string_view rule) {
  Status status = settings_.rules.Apply(rule);
  // Only accepted rules are logged; the parser's error goes back to the caller as it is.
  if (status.ok()) {
    Note(Format("channel rule: %.*s", static_cast<int>(rule.size()),
                rule.data()));
  }
  return status;
}

// Gives one line for each channel, then one for all users outside the channels. The list is never
// empty, so callers can print it without a test.
std::vector<std::string> Gateway::Describe() const {
  std::vector<std::string> lines;
  for (const auto& [key, channel] : channels_) {
    std::string line = Format("[%s]", channel.name().c_str());
    for (ClientId member : channel.members()) {
      const User* user = Find(member);
      if (user == nullptr) continue;
      const char* rights = RightsWord(FlagsOf(*user));
      line += Format(" %s", user->name.c_str());
      if (rights != nullptr || user->simulated) {
        // The comma appears only between two parts: "(tempOP, simulated)", "(admin)" or
        // "(simulated)". A connected client without rights gets no brackets.
        line += Format(" (%s%s%s)", rights != nullptr ? rights : "",
                       rights != nullptr && user->simulated ? ", " : "",
                       user->simulated ? "simulated" : "");
      }
    }
    lines.push_back(std::move(line));
  }
  std::string elsewhere;
  for (const auto& [id, user] : users_) {
    // Connections still at the login prompts are left out, because they have no logged-in name to
    // show yet.
    if (user.stage != Stage::kOnline || !user.channel.empty()) continue;
    elsewhere += Format(" %s%s", user.name.c_str(),
                        user.in_void ? " (in the void)" : "");
  }
  // Each name brings its own leading space, so the heading ends at the colon: "not in a channel:
  // Bob (in the void) Eve".
  if (!elsewhere.empty()) lines.push_back("not in a channel:" + elsewhere);
  if (lines.empty()) lines.push_back("nobody is logged in");
  return lines;
}

}  // namespace sandbox
