#ifndef VEX_USERS_LEVEL_REVIEW_H_
#define VEX_USERS_LEVEL_REVIEW_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "users/user_list.h"

namespace vex {

// What the newest-matching-line rule makes of a user list, for the owner's
// check: which lines a later line overrides, and whether anybody is left
// who can give every command. It reads the list and changes nothing.
class LevelReview {
 public:
  // A later line that gives some of an earlier line's names another level.
  struct Override {
    const UserEntry* winner = nullptr;  // the line the bot goes by
    std::string example;                // a name of both lines
    bool whole = false;                 // the earlier line is a plain name
  };

  // Two patterns are compared at most this many times in all: the check
  // of a list with thousands of wildcard patterns stays within seconds.
  static constexpr size_t kMostPairs = 20'000;

  explicit LevelReview(const UserList& list);

  // The later line that gives `entry`'s plain name, or some names of its
  // pattern, another level than `entry` does. A later line within the
  // pattern (`*lamer*` after `*`, or a plain name) is an exception made on
  // purpose and is not reported; nor is a later line that a still later
  // one overrides again for the names shared.
  std::optional<Override> OverrideOf(const UserEntry& entry);

  // Whether some name gets level `level` or above from the list.
  bool AnybodyAtOrAbove(int32_t level) const;

  // Whether some patterns were not compared because kMostPairs was reached.
  bool comparedOnlyInPart() const { return comparedOnlyInPart_; }

 private:
  const UserList& list_;
  // The entries with wildcards, newest first.
  std::vector<const UserEntry*> patterns_;
  size_t pairsCompared_ = 0;
  bool comparedOnlyInPart_ = false;
};

}  // namespace vex

#endif  // VEX_USERS_LEVEL_REVIEW_H_
