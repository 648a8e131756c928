/*
 * Keeps the member, operator, heir and ban state of one channel; Remove ties the first three
 * together, since a leaving operator can hand his role to the heir.
 */
#include "channel.h"

#include <algorithm>

#include "text.h"

namespace sandbox {

bool Channel::Contains(ClientId id) const {
  return std::find(members_.begin(), members_.end(), id) != members_.end();
}

void Channel::Add(ClientId id) { members_.push_back(id); }

std::optional<ClientId> Channel::Remove(ClientId id) {
  const auto it = std::find(members_.begin(), members_.end(), id);
  if (it == members_.end()) return std::nullopt;
  members_.erase(it);
  const bool was_temp_op = temp_ops_.erase(id) > 0;
  // An heir who leaves is dropped before the hand-over test, so the role cannot pass to someone
  // who has gone; a promoted heir is used up.
  if (heir_ == id) heir_.reset();
  if (!was_temp_op || !heir_) return std::nullopt;
  const ClientId heir = *heir_;
  heir_.reset();
  temp_ops_.insert(heir);
  return heir;
}

void Channel::SetTempOp(ClientId id, bool on) {
  if (on) {
    temp_ops_.insert(id);
  } else {
    temp_ops_.erase(id);
  }
}

bool Channel::Ban(std::string_view name) {
  return banned_.insert(Lower(name)).second;
}

bool Channel::Unban(std::string_view name) {
  return banned_.erase(Lower(name)) > 0;
}

bool Channel::IsBanned(std::string_view name) const {
  return banned_.count(Lower(name)) > 0;
}

}  // namespace sandbox
