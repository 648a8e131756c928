#ifndef VEX_USERS_CHANNEL_H_
#define VEX_USERS_CHANNEL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "users/user_list.h"

namespace vex {

class Platform;

// The channel the bot is in: its name (empty while the bot is in none),
// the users the server shows there with their flags (the roster), and the
// bot's own name as the server reports it. Passive: the client's event
// operations tell it what the server said.
class Channel {
 public:
  // `clock` supplies the roster's flood stamps; it must outlive the channel.
  explicit Channel(Platform& clock) : roster_(clock) {}

  const std::string& name() const { return channel_; }
  const UserList& roster() const { return roster_; }
  const std::string& uniqueName() const { return uniqueName_; }

  // The server put the bot into `channelName` (cut to 127 characters):
  // nobody is listed until the server shows them.
  void Entered(std::string_view channelName);
  // The bot's own name as the server reports it, cut to 127 characters.
  void SetUniqueName(std::string_view name);
  // Whether `name` is the bot's own name, letter case aside.
  bool IsOwnName(std::string_view name) const;

  // A user the server shows or who joins; one already listed stays as he
  // is.
  void UserShown(std::string_view name, int32_t flags) {
    roster_.Add(name, flags, 50);
  }
  void FlagsChanged(std::string_view name, int32_t flags) {
    roster_.SetFlags(name, flags);
  }
  // `name` left. True when that was the bot itself (kicked): the server
  // leaves it in no channel at all, so nobody is listed.
  bool UserLeft(std::string_view name);

  // Not 0 when the bot holds operator rights here: its own flags masked
  // with `opFlags`.
  int HasOps(int32_t opFlags) const {
    return roster_.HasOps(uniqueName_, opFlags);
  }

 private:
  UserList roster_;
  std::string channel_;
  std::string uniqueName_;
};

}  // namespace vex

#endif  // VEX_USERS_CHANNEL_H_
