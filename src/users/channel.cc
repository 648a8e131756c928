#include "users/channel.h"

#include "core/text.h"

namespace vex {

void Channel::Entered(std::string_view channelName) {
  channel_ = CutTo(channelName, kMaxNameLength);
  roster_.Clear();
}

void Channel::SetUniqueName(std::string_view name) {
  uniqueName_ = CutTo(name, kMaxNameLength);
}

bool Channel::IsOwnName(std::string_view name) const {
  return !uniqueName_.empty() && EqualFoldingAscii(name, uniqueName_);
}

bool Channel::UserLeft(std::string_view name) {
  roster_.Remove(name);
  if (!IsOwnName(name)) return false;
  roster_.Clear();
  channel_.clear();
  return true;
}

}  // namespace vex
