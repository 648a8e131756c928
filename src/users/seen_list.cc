#include "users/seen_list.h"

#include "core/text.h"
#include "platform/platform.h"

namespace vex {

SeenList::SeenList(Platform& clock, const UserList& roster)
    : UserList(clock), clock_(clock), roster_(roster) {}

void SeenList::SetLimit(size_t limit) {
  UserList::SetLimit(limit, [this](const UserEntry& user) {
    return roster_.Find(user.name) != nullptr;
  });
}

void SeenList::NoteSighting(std::string_view name, Sighting what,
                            std::string_view channel) {
  UserEntry* entry = Find(name);
  if (entry == nullptr) return;
  entry->sighting = what;
  entry->sightedAt = clock_.MonotonicSeconds();
  entry->sightedIn = 0;
  if (channel.empty()) return;
  // Most sightings are in the channel of the one before.
  for (size_t i = channels_.size(); i-- > 0;) {
    if (channels_[i] == channel) {
      entry->sightedIn = static_cast<uint16_t>(i + 1);
      return;
    }
  }
  if (channels_.size() == kMostChannels) return;
  channels_.emplace_back(channel);
  entry->sightedIn = static_cast<uint16_t>(channels_.size());
}

const std::string& SeenList::ChannelOf(const UserEntry& entry) const {
  static const std::string kNone;
  if (entry.sightedIn == 0 || entry.sightedIn > channels_.size()) return kNone;
  return channels_[entry.sightedIn - 1];
}

}  // namespace vex
