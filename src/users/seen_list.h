#ifndef VEX_USERS_SEEN_LIST_H_
#define VEX_USERS_SEEN_LIST_H_

#include <cstddef>

#include "users/user_list.h"

namespace vex {

// Every user the bot has met, with what it knows of each (validated,
// squelched, greeted, flood time), up to a limit. Past the limit the users
// seen longest ago are forgotten, validated ones too (they validate again
// when they come back), but never one in the channel now: the keep test is
// fixed to the roster given at construction, which must outlive the list.
class SeenList : public UserList {
 public:
  static constexpr size_t kDefaultLimit = 100'000;

  SeenList(Platform& clock, const UserList& roster);
  // The most names the list keeps.
  void SetLimit(size_t limit);

 private:
  const UserList& roster_;
};

}  // namespace vex

#endif  // VEX_USERS_SEEN_LIST_H_
