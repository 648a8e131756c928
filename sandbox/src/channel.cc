#include "channel.h"

#include <algorithm>

#include "text.h"

namespace sandbox {

bool Channel::Contains(ClientId id) const {
  return std::find(members_.begin(), members_.end(), id) != members_.end();
}

bool Channel::Add(ClientId id) {
  const bool first = members_.empty();
  members_.push_back(id);
  if (first) op_ = id;
  return first;
}

std::optional<ClientId> Channel::Remove(ClientId id) {
  const auto it = std::find(members_.begin(), members_.end(), id);
  if (it == members_.end()) return std::nullopt;
  members_.erase(it);
  if (heir_ == id) heir_.reset();
  if (op_ != id) return std::nullopt;
  op_ = heir_;
  heir_.reset();
  return op_;
}

int Channel::FlagsOf(ClientId id) const {
  return IsOperator(id) ? kOperatorFlags : kUserFlags;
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
