#ifndef VEX_USERS_SEEN_LIST_H_
#define VEX_USERS_SEEN_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "users/user_list.h"

namespace vex {

// Every user the bot has met, with what it knows of each (validated,
// squelched, greeted, flood time, what he was last seen doing, where and
// when), up to a limit. Past the limit the users
// seen longest ago are forgotten, validated ones too (they validate again
// when they come back), but never one in the channel now: the keep test is
// fixed to the roster given at construction, which must outlive the list.
class SeenList : public UserList {
 public:
  static constexpr size_t kDefaultLimit = 100'000;

  SeenList(Platform& clock, const UserList& roster);
  // The most names the list keeps.
  void SetLimit(size_t limit);

  // Add and Touch that also note that the user did `what` now in `channel`
  // (empty for a whisper), in the same lookup; Touch notes nothing of a
  // user who is not listed.
  int AddSighting(std::string_view name, int32_t flags, int32_t level,
                  Sighting what, std::string_view channel);
  int TouchSighting(std::string_view name, Sighting what,
                    std::string_view channel);
  // Where the entry's last sighting was; empty when none, or a whisper.
  const std::string& ChannelOf(const UserEntry& entry) const;

  // The channels sightings can name; more are noted without a channel.
  static constexpr size_t kMostChannels = 1024;

 private:
  void NoteSighting(UserEntry* entry, Sighting what, std::string_view channel);

  Platform& clock_;
  const UserList& roster_;
  // The channels of sightings; an entry's sightedIn is 1 + the index.
  std::vector<std::string> channels_;
};

}  // namespace vex

#endif  // VEX_USERS_SEEN_LIST_H_
