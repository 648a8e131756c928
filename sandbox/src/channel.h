#ifndef VEX_SANDBOX_CHANNEL_H_
#define VEX_SANDBOX_CHANNEL_H_

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "flags.h"

namespace sandbox {

// One channel: its members in the order they came, its temporary operators,
// the heir one of them designated and the names banned from it. It only
// keeps the state; the rules of who gets what, and telling the members, are
// the gateway's job. A channel is forgotten, bans included, when its last
// member leaves.
class Channel {
 public:
  explicit Channel(std::string name) : name_(std::move(name)) {}

  // The name as its first member wrote it.
  const std::string& name() const { return name_; }
  // Oldest first.
  const std::vector<ClientId>& members() const { return members_; }
  bool empty() const { return members_.empty(); }
  bool Contains(ClientId id) const;

  // Adds a member who is not here yet, as the newest.
  void Add(ClientId id);
  // Removes a member and his rights here. When he was a temporary operator
  // and the heir he or another designated is still here, the heir becomes a
  // temporary operator and is returned.
  std::optional<ClientId> Remove(ClientId id);

  bool IsTempOp(ClientId id) const { return temp_ops_.count(id) > 0; }
  void SetTempOp(ClientId id, bool on);

  std::optional<ClientId> heir() const { return heir_; }
  void Designate(ClientId heir) { heir_ = heir; }

  // Names compare without regard to ASCII case. Ban returns false when the
  // name was banned already, Unban when it was not banned.
  bool Ban(std::string_view name);
  bool Unban(std::string_view name);
  bool IsBanned(std::string_view name) const;

 private:
  std::string name_;
  std::vector<ClientId> members_;
  std::set<ClientId> temp_ops_;
  std::optional<ClientId> heir_;
  std::set<std::string> banned_;  // lower-case names
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_CHANNEL_H_
