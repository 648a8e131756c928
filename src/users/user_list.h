#ifndef VEX_USERS_USER_LIST_H_
#define VEX_USERS_USER_LIST_H_

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "users/user_entry.h"

namespace vex {

class Platform;

// A list of users, newest first. Names compare whole with A-Z equal to a-z;
// a name occurs at most once. Marks are set and never cleared.
class UserList {
 public:
  // `clock` supplies the flood stamps; it must outlive the list.
  explicit UserList(Platform& clock);

  // 1 when added or already listed (then nothing changes); 0 when out of
  // memory.
  int Add(std::string_view name, int32_t flags, int32_t level);
  int Remove(std::string_view name);
  UserEntry* Find(std::string_view name);
  const UserEntry* Find(std::string_view name) const;
  // The first entry, newest first, whose name as a pattern matches `name`.
  const UserEntry* FindPattern(std::string_view name) const;
  void Clear();
  int Count() const;
  int SetFlags(std::string_view name, int32_t flags);
  int HasOps(std::string_view name) const;
  int LevelOf(std::string_view name) const;
  // Books 3 seconds of talk; 1 when the user is booked more than 4 seconds
  // ahead.
  int IsFlooding(std::string_view name);
  int SetValidated(std::string_view name);
  int IsValidated(std::string_view name) const;
  int SetSquelched(std::string_view name);
  int IsSquelched(std::string_view name) const;
  int SetGreeted(std::string_view name);
  int IsGreeted(std::string_view name) const;

  // Entries newest first.
  const std::list<UserEntry>& Entries() const { return entries_; }

 private:
  Platform* clock_;
  std::list<UserEntry> entries_;
};

}  // namespace vex

#endif  // VEX_USERS_USER_LIST_H_
