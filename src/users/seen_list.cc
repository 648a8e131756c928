/*
 * Extends the user list with each user's last sighting. AddSighting and TouchSighting get the
 * entry from the base list, then NoteSighting stamps it. Channel names are stored once in
 * channels_, and entries refer to them by number.
 */
#include "users/seen_list.h"

#include "core/text.h"
#include "platform/platform.h"

namespace vex {

SeenList::SeenList(Platform& clock, const UserList& roster)
    : UserList(clock), clock_(clock), roster_(roster) {}

// Until this is called the limit is 0, so nothing is dropped.
void SeenList::SetLimit(size_t limit) {
  UserList::SetLimit(limit, [this](const UserEntry& user) {
    return roster_.Find(user.name) != nullptr;
  });
}

int SeenList::AddSighting(std::string_view name, int32_t flags, int32_t level,
                          Sighting what, std::string_view channel) {
  // For a name already listed, flags and level are ignored.
  UserEntry* entry = AddEntry(name, flags, level);
  if (entry == nullptr) return 0;
  NoteSighting(entry, what, channel);
  return 1;
}

int SeenList::TouchSighting(std::string_view name, Sighting what,
                            std::string_view channel) {
  UserEntry* entry = TouchEntry(name);
  if (entry == nullptr) return 0;
  NoteSighting(entry, what, channel);
  return 1;
}

void SeenList::NoteSighting(UserEntry* entry, Sighting what,
                            std::string_view channel) {
  entry->sighting = what;
  entry->sightedAt = clock_.MonotonicSeconds();
  // Reset first, so a whisper or a full table doesn't keep the previous sighting's channel.
  entry->sightedIn = 0;
  if (channel.empty()) return;
  // Most sightings are in the channel of the one before.
  for (size_t i = channels_.size(); i-- > 0;) {
    if (channels_[i] == channel) {
      entry->sightedIn = static_cast<uint16_t>(i + 1);
      return;
    }
  }
  // Names are never removed, so numbers held by entries stay valid.
  if (channels_.size() == kMostChannels) return;
  channels_.emplace_back(channel);
  entry->sightedIn = static_cast<uint16_t>(channels_.size());
}

// The reference may dangle once a new channel is added, since channels_ can reallocate.
const std::string& SeenList::ChannelOf(const UserEntry& entry) const {
  static const std::string kNone;
  if (entry.sightedIn == 0 || entry.sightedIn > channels_.size()) return kNone;
  return channels_[entry.sightedIn - 1];
}

}  // namespace vex
