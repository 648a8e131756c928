#include "users/user_list.h"

#include <sys/mman.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "conversation/wildcard_match.h"
#include "core/text.h"
#include "platform/platform.h"

namespace vex {

namespace {

// Eight bytes at once with A-Z turned into a-z and every other byte kept.
uint64_t FoldEight(uint64_t bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  const uint64_t low = bytes & ~kHighBits;
  // The high bit of each byte: its low seven bits are >= 'A', resp. > 'Z'.
  const uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
  const uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;
  // A letter is a byte below 0x80 between the two.
  const uint64_t upper = atLeastA & ~aboveZ & ~bytes & kHighBits;
  return bytes | (upper >> 2);  // 0x80 >> 2 is the case bit 0x20
}

uint64_t Mix(uint64_t hash, uint64_t word) {
  hash ^= word;
  hash *= 0x9FB21C651E98DF25u;
  return hash ^ (hash >> 29);
}

uint64_t Load8(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

uint64_t Load4(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

// The bytes of `name` as whole words: eight at a time, the last word taken
// so that it ends with the name (overlapping the one before, or made of two
// overlapping halves, or of single bytes for the shortest names).
template <typename Step>
void ForEachWord(std::string_view name, Step step) {
  const char* p = name.data();
  const size_t n = name.size();
  if (n >= 8) {
    size_t at = 0;
    for (; at + 8 < n; at += 8) step(Load8(p + at));
    step(Load8(p + n - 8));
  } else if (n >= 4) {
    step(Load4(p) | (Load4(p + n - 4) << 32));
  } else if (n > 0) {
    step(static_cast<unsigned char>(p[0]) |
         (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
         (uint64_t{static_cast<unsigned char>(p[n - 1])} << 16));
  }
}

// Equal with A-Z folded, as EqualFoldingAscii, a word at a time.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const size_t n = a.size();
  size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    if (FoldEight(Load8(a.data() + at)) != FoldEight(Load8(b.data() + at))) {
      return false;
    }
  }
  for (; at < n; ++at) {
    if (FoldAscii(a[at]) != FoldAscii(b[at])) return false;
  }
  return true;
}

}  // namespace

constexpr size_t kHugePage = size_t{2} << 20;

void* UserList::AllocateSlots(size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* slots = std::aligned_alloc(kHugePage, rounded);
  if (slots == nullptr) throw std::bad_alloc();
  // Only advice: without huge pages the index works the same.
  ::madvise(slots, rounded, MADV_HUGEPAGE);
  return slots;
}

void UserList::FreeSlots(void* slots, size_t bytes) {
  if (bytes < kHugePage) {
    ::operator delete(slots);
  } else {
    std::free(slots);
  }
}

UserList::UserList(Platform& clock) : clock_(&clock) {}

UserList::UserList(const UserList& other)
    : clock_(other.clock_),
      entries_(other.entries_),
      limit_(other.limit_),
      keep_(other.keep_) {
  Reindex();
  CopySeenOrder(other);
}

UserList& UserList::operator=(const UserList& other) {
  if (this != &other) {
    clock_ = other.clock_;
    entries_ = other.entries_;
    limit_ = other.limit_;
    keep_ = other.keep_;
    Reindex();
    CopySeenOrder(other);
  }
  return *this;
}

UserList::SeenOrder::SeenOrder(SeenOrder&& other) noexcept
    : newest(std::exchange(other.newest, nullptr)),
      oldest(std::exchange(other.oldest, nullptr)) {}

UserList::SeenOrder& UserList::SeenOrder::operator=(
    SeenOrder&& other) noexcept {
  newest = std::exchange(other.newest, nullptr);
  oldest = std::exchange(other.oldest, nullptr);
  return *this;
}

void UserList::CopySeenOrder(const UserList& other) {
  seen_ = SeenOrder();
  for (const UserEntry* seen = other.seen_.oldest; seen != nullptr;
       seen = seen->seenNewer) {
    LinkAsNewest(Find(seen->name));
  }
}

void UserList::LinkAsNewest(UserEntry* entry) {
  entry->seenNewer = nullptr;
  entry->seenOlder = seen_.newest;
  if (seen_.newest != nullptr) {
    seen_.newest->seenNewer = entry;
  } else {
    seen_.oldest = entry;
  }
  seen_.newest = entry;
}

void UserList::Unlink(UserEntry* entry) {
  if (entry->seenNewer != nullptr) {
    entry->seenNewer->seenOlder = entry->seenOlder;
  } else {
    seen_.newest = entry->seenOlder;
  }
  if (entry->seenOlder != nullptr) {
    entry->seenOlder->seenNewer = entry->seenNewer;
  } else {
    seen_.oldest = entry->seenNewer;
  }
  entry->seenNewer = nullptr;
  entry->seenOlder = nullptr;
}

void UserList::SetLimit(size_t limit, KeepTest keep) {
  limit_ = limit;
  keep_ = std::move(keep);
}

int UserList::Touch(std::string_view name) {
  UserEntry* entry = Find(name);
  if (entry == nullptr) return 0;
  MarkSeen(entry);
  return 1;
}

void UserList::MarkSeen(UserEntry* entry) {
  if (entry != seen_.newest) {
    Unlink(entry);
    LinkAsNewest(entry);
  }
}

void UserList::DropOverLimit(const UserEntry* added) {
  // Entries that must stay and are passed over each time would make every
  // Add walk them all; passing over a few at most keeps Add cheap, and the
  // list catches up on later Adds, which drop as many as they may.
  constexpr int kMostPassedOver = 16;
  int passable = kMostPassedOver;
  UserEntry* entry = seen_.oldest;
  while (entries_.size() > limit_ && entry != nullptr && entry != added) {
    UserEntry* const newer = entry->seenNewer;
    if (entry->validated || (keep_ && keep_(*entry))) {
      if (passable-- == 0) break;
      Unlink(entry);
      LinkAsNewest(entry);
    } else {
      Remove(entry->name);
    }
    entry = newer;
  }
}

uint64_t UserList::NameHash(std::string_view name) {
  // The words of the folded name and its length: names equal with A-Z
  // folded give equal words in the same order.
  uint64_t hash = 0x243F6A8885A308D3u ^ name.size();
  ForEachWord(name,
              [&hash](uint64_t word) { hash = Mix(hash, FoldEight(word)); });
  hash = Mix(hash, hash >> 32);
  return hash == 0 ? 1 : hash;
}

size_t UserList::SlotFor(std::string_view name, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = Home(hash);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.hash == 0) return i;
    if (slot.hash == hash && SameName(slot.position->name, name)) {
      return i;
    }
  }
}

void UserList::Reserve(size_t count) {
  if (count * 2 <= slots_.size()) return;
  size_t size = slots_.empty() ? 8 : slots_.size();
  while (count * 2 > size) size *= 2;
  std::vector<Slot, SlotAllocator<Slot>> old(size);
  old.swap(slots_);
  shift_ = 64 - std::countr_zero(size);
  for (const Slot& slot : old) {
    if (slot.hash != 0) Index(slot.position, slot.hash);
  }
}

void UserList::Index(Position position, uint64_t hash) {
  const size_t mask = slots_.size() - 1;
  size_t i = Home(hash);
  while (slots_[i].hash != 0) i = (i + 1) & mask;
  slots_[i] = Slot{hash, position};
}

void UserList::Unindex(size_t slot) {
  // Backward-shift deletion: every later slot of the same run that may move
  // closer to its home moves into the gap, so no probe meets a hole early.
  const size_t mask = slots_.size() - 1;
  size_t gap = slot;
  for (size_t i = (gap + 1) & mask; slots_[i].hash != 0; i = (i + 1) & mask) {
    const size_t home = Home(slots_[i].hash);
    // Distances from home, along the probe direction.
    if (((i - home) & mask) >= ((i - gap) & mask)) {
      slots_[gap] = slots_[i];
      gap = i;
    }
  }
  slots_[gap] = Slot();
}

void UserList::Reindex() {
  std::vector<Slot, SlotAllocator<Slot>>().swap(slots_);
  shift_ = 64;
  Reserve(entries_.size());
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    Index(it, NameHash(it->name));
  }
}

int UserList::Add(std::string_view name, int32_t flags, int32_t level) {
  // The name is stored cut, so it must be looked up cut as well.
  const std::string_view stored = name.substr(0, kMaxNameLength);
  const uint64_t hash = NameHash(stored);
  if (!slots_.empty()) {
    const Slot& slot = slots_[SlotFor(stored, hash)];
    if (slot.hash != 0) {
      // On a list with a limit every Add of a listed name is a sighting.
      if (limit_ != 0) MarkSeen(&*slot.position);
      return 1;
    }
  }
  try {
    // Room first: once the entry is in the list nothing may fail.
    Reserve(entries_.size() + 1);
    UserEntry entry;
    entry.name = std::string(stored);
    entry.flags = flags;
    entry.level = level;
    entry.stamp = clock_->MonotonicSeconds();
    entries_.push_front(std::move(entry));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  Index(entries_.begin(), hash);
  LinkAsNewest(&entries_.front());
  if (limit_ != 0) DropOverLimit(&entries_.front());
  return 1;
}

int UserList::Remove(std::string_view name) {
  if (slots_.empty()) return 0;
  const size_t slot = SlotFor(name, NameHash(name));
  if (slots_[slot].hash == 0) return 0;
  const Position position = slots_[slot].position;
  Unindex(slot);
  Unlink(&*position);
  entries_.erase(position);
  return 1;
}

UserEntry* UserList::Find(std::string_view name) {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[SlotFor(name, NameHash(name))];
  return slot.hash == 0 ? nullptr : &*slot.position;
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

void UserList::Clear() {
  seen_ = SeenOrder();
  entries_.clear();
  std::vector<Slot, SlotAllocator<Slot>>().swap(slots_);
  shift_ = 64;
}

int UserList::Count() const { return static_cast<int>(entries_.size()); }

int UserList::SetFlags(std::string_view name, int32_t flags) {
  UserEntry* entry = Find(name);
  if (entry == nullptr) return 0;
  entry->flags = flags;
  return 1;
}

int UserList::HasOps(std::string_view name, int32_t opFlags) const {
  const UserEntry* entry = Find(name);
  return entry == nullptr ? 0 : (entry->flags & opFlags);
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
