#ifndef VEX_USERS_USER_ENTRY_H_
#define VEX_USERS_USER_ENTRY_H_

#include <cstdint>
#include <string>

namespace vex {

// What the bot saw a user do last.
enum class Sighting : uint8_t { kNone, kJoined, kLeft, kTalked, kWhispered };

// One user of the roster or the seen list, or one pattern of the access list.
struct UserEntry {
  std::string name;   // at most 127 bytes
  int32_t flags = 0;  // server flags; mask 6 means operator rights
  // When the entry was added, counted by its list: newer entries have
  // larger numbers, so that two entries tell which comes first in the list.
  uint32_t order = 0;
  int64_t stamp = 0;  // flood stamp, monotonic seconds
  int32_t level = 50;
  // Marks of the seen list, a byte each so that a sighting fits beside
  // them: a seen user costs no more than before it was kept.
  uint8_t validated = 0;
  uint8_t squelched = 0;
  uint8_t greeted = 0;
  // What the seen list saw the user do last, where (SeenList::ChannelOf)
  // and when, in monotonic seconds.
  Sighting sighting = Sighting::kNone;
  uint16_t sightedIn = 0;
  int64_t sightedAt = 0;
  // Neighbours in the list's order of last sight (UserList::Touch), kept
  // by the list that holds the entry.
  UserEntry* seenNewer = nullptr;
  UserEntry* seenOlder = nullptr;
};

}  // namespace vex

#endif  // VEX_USERS_USER_ENTRY_H_
