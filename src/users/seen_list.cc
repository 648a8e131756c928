#include "users/seen_list.h"

namespace vex {

SeenList::SeenList(Platform& clock, const UserList& roster)
    : UserList(clock), roster_(roster) {}

void SeenList::SetLimit(size_t limit) {
  UserList::SetLimit(limit, [this](const UserEntry& user) {
    return roster_.Find(user.name) != nullptr;
  });
}

}  // namespace vex
