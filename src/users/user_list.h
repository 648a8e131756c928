#ifndef VEX_USERS_USER_LIST_H_
#define VEX_USERS_USER_LIST_H_

#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "users/user_entry.h"

namespace vex {

class Platform;

// A list of users, newest first. Names compare whole with A-Z equal to a-z;
// a name occurs at most once. Marks are set and never cleared.
//
// Beside the list an index by name (case folded) finds an entry without
// walking, so that lists of a million users cost no more per lookup than
// lists of ten. A pattern without wildcards matches exactly the names equal
// to it, so FindPattern and LevelOf find those through the index too and
// walk only the patterns with wildcards, in list order.
//
// The list also keeps its entries in the order in which they were last
// seen (added or touched), so that a list with a limit can drop the users
// seen longest ago, each step in constant time.
class UserList {
 public:
  // Whether an entry must stay in a list past its limit.
  using KeepTest = std::function<bool(const UserEntry&)>;

  // `clock` supplies the flood stamps; it must outlive the list.
  explicit UserList(Platform& clock);
  UserList(const UserList& other);
  UserList& operator=(const UserList& other);
  UserList(UserList&&) = default;
  UserList& operator=(UserList&&) = default;

  // Whether `name` as a pattern is a plain name: no wildcard, no quoting
  // backslash, nothing after a NUL. Such a pattern matches exactly the names
  // equal to it with A-Z folded.
  static bool IsPlainPattern(std::string_view name);

  // At most `limit` entries from now on (0, the default: no limit). Past
  // it, Add drops the entries seen longest ago, never one for which `keep`
  // is true or the one it added; the next Add applies a lower limit.
  // Passing over an entry that must stay counts as seeing it, and one Add
  // passes over 16 at most, so Add stays cheap however many must stay. While
  // more must stay than the limit allows, the list holds them all and the
  // newest entry (a few more when over 16 of them lie among the oldest); it
  // shrinks to the limit at the next Add once they may go.
  void SetLimit(size_t limit, KeepTest keep = {});
  // Counts `name` as seen now, the last to be dropped. 1 when listed, 0 when
  // not (nothing is added).
  int Touch(std::string_view name);
  // Touch, giving the entry; null when not listed.
  UserEntry* TouchEntry(std::string_view name);
  // The entry seen longest ago; follow `seenNewer` for the others.
  const UserEntry* LeastRecentlySeen() const { return seen_.oldest; }

  // 1 when added or already listed (then nothing changes, but on a list
  // with a limit the entry counts as seen now); 0 when out of memory.
  int Add(std::string_view name, int32_t flags, int32_t level);
  // Add, giving the entry, new or listed; null when out of memory.
  UserEntry* AddEntry(std::string_view name, int32_t flags, int32_t level);
  int Remove(std::string_view name);
  UserEntry* Find(std::string_view name);
  const UserEntry* Find(std::string_view name) const;
  // The first entry, newest first, whose name as a pattern matches `name`
  // whole (WildcardMatchWhole).
  const UserEntry* FindPattern(std::string_view name) const;
  void Clear();
  int Count() const { return static_cast<int>(entries_.size()); }
  int SetFlags(std::string_view name, int32_t flags);
  // The entry's flags masked with the bits that mean operator rights.
  int HasOps(std::string_view name, int32_t opFlags = 6) const;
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
  using Position = std::list<UserEntry>::iterator;

  // One place of the index: empty while `hash` is 0.
  struct Slot {
    uint64_t hash = 0;
    Position position;
  };

  // Never 0, equal for names equal with A-Z folded.
  static uint64_t NameHash(std::string_view name);
  // The slot that holds `name`, or the empty slot where it would go.
  size_t SlotFor(std::string_view name, uint64_t hash) const;
  size_t Home(uint64_t hash) const {
    return static_cast<size_t>((hash * 0x9E3779B97F4A7C15u) >> shift_);
  }
  // Room for `count` names, the index kept at most half full.
  void Reserve(size_t count);
  void Index(Position position, uint64_t hash);
  void Unindex(size_t slot);
  void Reindex();
  // An entry whose name holds a wildcard, with what any name it matches
  // must have: a length within bounds and, where the pattern begins or ends
  // with a letter or digit, that first or last character (folded; 0 where
  // there is none).
  struct WildPattern {
    const UserEntry* entry;
    size_t shortest;
    size_t longest;
    char first;
    char last;
  };
  static WildPattern Describe(const UserEntry& entry);
  // The patterns with a wildcard, newest first; made when a pattern is
  // first looked up after a change of the list.
  const std::vector<WildPattern>& WildPatterns() const;
  void Changed() { wildCurrent_ = false; }

  // Large indexes ask for huge pages: a lookup in a big list then costs
  // one cache miss, not a cache miss and a page walk.
  static void* AllocateSlots(size_t bytes);
  static void FreeSlots(void* slots, size_t bytes);
  template <typename T>
  struct SlotAllocator {
    using value_type = T;
    SlotAllocator() = default;
    template <typename U>
    SlotAllocator(const SlotAllocator<U>&) {}
    T* allocate(size_t count) {
      return static_cast<T*>(AllocateSlots(count * sizeof(T)));
    }
    void deallocate(T* slots, size_t count) {
      FreeSlots(slots, count * sizeof(T));
    }
    bool operator==(const SlotAllocator&) const { return true; }
  };

  // The two ends of the order of last sight; moving a list leaves the
  // source with none, as its entries went with the move.
  struct SeenOrder {
    UserEntry* newest = nullptr;
    UserEntry* oldest = nullptr;
    SeenOrder() = default;
    SeenOrder(SeenOrder&& other) noexcept;
    SeenOrder& operator=(SeenOrder&& other) noexcept;
  };

  void LinkAsNewest(UserEntry* entry);
  void Unlink(UserEntry* entry);
  // Rebuilds the order of last sight of a copy in the order of `other`.
  void CopySeenOrder(const UserList& other);
  // Makes a listed entry the one seen last.
  void MarkSeen(UserEntry* entry);
  // Drops entries seen longest ago while over the limit (see SetLimit).
  void DropOverLimit(const UserEntry* added);

  Platform* clock_;
  std::list<UserEntry> entries_;
  // Open addressing with linear probing; a power of two in size, or empty.
  std::vector<Slot, SlotAllocator<Slot>> slots_;
  int shift_ = 64;
  SeenOrder seen_;
  size_t limit_ = 0;
  KeepTest keep_;
  // The order of the next entry added.
  uint32_t nextOrder_ = 0;
  mutable std::vector<WildPattern> wild_;
  mutable bool wildCurrent_ = false;

  friend class UserListTestPeer;
};

}  // namespace vex

#endif  // VEX_USERS_USER_LIST_H_
