#ifndef VEX_SANDBOX_CHANNEL_H_
#define VEX_SANDBOX_CHANNEL_H_

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {

// Identifies one user of the sandbox, connected or simulated.
using ClientId = int;

// Server flags as the clients see them: every user is a chat user (0x10);
// the channel operator adds 0x02. Clients treat (flags & 6) != 0 as
// operator rights.
inline constexpr int kUserFlags = 0x10;
inline constexpr int kOperatorFlags = 0x12;

// One channel: its members in the order they came, its operator, the heir he
// designated and the names banned from it. It only keeps the rules; telling
// the members about changes is the gateway's job.
//
// Operator rights: the first member of an empty channel becomes operator.
// When the operator leaves, his heir takes over if the heir is still here;
// otherwise the channel stays without an operator until it empties. A
// channel is forgotten, bans included, when its last member leaves.
class Channel {
 public:
  explicit Channel(std::string name) : name_(std::move(name)) {}

  // The name as its first member wrote it.
  const std::string& name() const { return name_; }
  const std::vector<ClientId>& members() const { return members_; }
  bool empty() const { return members_.empty(); }
  bool Contains(ClientId id) const;

  // Adds a member who is not here yet; returns true when he is the first
  // and so becomes operator.
  bool Add(ClientId id);
  // Removes a member; returns the heir who became operator, if one did.
  std::optional<ClientId> Remove(ClientId id);

  std::optional<ClientId> op() const { return op_; }
  std::optional<ClientId> heir() const { return heir_; }
  bool IsOperator(ClientId id) const { return op_ == id; }
  int FlagsOf(ClientId id) const;

  // The heir must be a member other than the operator.
  void Designate(ClientId heir) { heir_ = heir; }

  // Names compare without regard to ASCII case. Ban returns false when the
  // name was banned already, Unban when it was not banned.
  bool Ban(std::string_view name);
  bool Unban(std::string_view name);
  bool IsBanned(std::string_view name) const;

 private:
  std::string name_;
  std::vector<ClientId> members_;
  std::optional<ClientId> op_;
  std::optional<ClientId> heir_;
  std::set<std::string> banned_;  // lower-case names
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_CHANNEL_H_
