#include "users/user_list.h"

#include <new>
#include <string>

#include "conversation/wildcard_match.h"
#include "core/text.h"
#include "platform/platform.h"

namespace vex {

UserList::UserList(Platform& clock) : clock_(&clock) {}

int UserList::Add(std::string_view name, int32_t flags, int32_t level) {
  // The name is stored cut, so it must be looked up cut as well.
  const std::string_view stored = name.substr(0, kMaxNameLength);
  if (Find(stored) != nullptr) return 1;
  try {
    UserEntry entry;
    entry.name = std::string(stored);
    entry.flags = flags;
    entry.level = level;
    entry.stamp = clock_->MonotonicSeconds();
    entries_.push_front(std::move(entry));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int UserList::Remove(std::string_view name) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (EqualFoldingAscii(it->name, name)) {
      entries_.erase(it);
      return 1;
    }
  }
  return 0;
}

UserEntry* UserList::Find(std::string_view name) {
  for (UserEntry& entry : entries_) {
    if (EqualFoldingAscii(entry.name, name)) return &entry;
  }
  return nullptr;
}

const UserEntry* UserList::Find(std::string_view name) const {
  return const_cast<UserList*>(this)->Find(name);
}

const UserEntry* UserList::FindPattern(std::string_view name) const {
  const std::string text(name);
  for (const UserEntry& entry : entries_) {
    if (WildcardMatchWhole(entry.name.c_str(), text.c_str()) != 0) {
      return &entry;
    }
  }
  return nullptr;
}

void UserList::Clear() { entries_.clear(); }

int UserList::Count() const { return static_cast<int>(entries_.size()); }

int UserList::SetFlags(std::string_view name, int32_t flags) {
  UserEntry* entry = Find(name);
  if (entry == nullptr) return 0;
  entry->flags = flags;
  return 1;
}

int UserList::HasOps(std::string_view name) const {
  const UserEntry* entry = Find(name);
  return entry == nullptr ? 0 : (entry->flags & 6);
}

int UserList::LevelOf(std::string_view name) const {
  const UserEntry* entry = FindPattern(name);
  return entry == nullptr ? 50 : entry->level;
}

int UserList::IsFlooding(std::string_view name) {
  UserEntry* entry = Find(name);
  if (entry == nullptr) return 0;
  const int64_t now = clock_->MonotonicSeconds();
  if (entry->stamp < now) entry->stamp = now;
  const int64_t candidate = entry->stamp + 3;
  if (candidate - now > 4) return 1;
  entry->stamp = candidate;
  return 0;
}

int UserList::SetValidated(std::string_view name) {
  UserEntry* entry = Find(name);
  if (entry == nullptr) return 0;
  entry->validated = 1;
  return 1;
}

int UserList::IsValidated(std::string_view name) const {
  const UserEntry* entry = Find(name);
  return entry == nullptr ? 0 : entry->validated;
}

int UserList::SetSquelched(std::string_view name) {
  UserEntry* entry = Find(name);
  if (entry == nullptr) return 0;
  entry->squelched = 1;
  return 1;
}

int UserList::IsSquelched(std::string_view name) const {
  const UserEntry* entry = Find(name);
  return entry == nullptr ? 0 : entry->squelched;
}

int UserList::SetGreeted(std::string_view name) {
  UserEntry* entry = Find(name);
  if (entry == nullptr) return 0;
  entry->greeted = 1;
  return 1;
}

int UserList::IsGreeted(std::string_view name) const {
  const UserEntry* entry = Find(name);
  return entry == nullptr ? 0 : entry->greeted;
}

}  // namespace vex
