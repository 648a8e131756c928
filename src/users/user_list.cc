#include "users/user_list.h"

#include <sys/mman.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "core/text.h"
#include "core/wildcard_match.h"
#include "platform/platform.h"

namespace vex {

namespace {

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

// The word multiplied by a constant, the two halves of the 128-bit product
// laid one over the other: every bit of the word reaches most bits of the
// result.
uint64_t MixWord(uint64_t word) {
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(word) * 0x9FB21C651E98DF25u;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// Equal with A-Z folded.
bool SameName(std::string_view a, std::string_view b) {
  return EqualFoldingAscii(a, b);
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
      keep_(other.keep_),
      nextOrder_(other.nextOrder_) {
  Reindex();
  CopySeenOrder(other);
}

UserList& UserList::operator=(const UserList& other) {
  if (this != &other) {
    clock_ = other.clock_;
    entries_ = other.entries_;
    nextOrder_ = other.nextOrder_;
    limit_ = other.limit_;
    keep_ = other.keep_;
    Reindex();
    CopySeenOrder(other);
  }
  return *this;
}

bool UserList::IsPlainPattern(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    switch (c) {
      case '*':
      case '?':
      case '%':
      case '~':
      case '\\':
      case '\0':
        return false;
      default:
        break;
    }
  }
  return true;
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
  return TouchEntry(name) != nullptr ? 1 : 0;
}

UserEntry* UserList::TouchEntry(std::string_view name) {
  UserEntry* entry = Find(name);
  if (entry != nullptr) MarkSeen(entry);
  return entry;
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
    if (keep_ && keep_(*entry)) {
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
  // Eight bytes at a time: a byte at a time costs 200 instructions a line of
  // the replay, which hashes every event's name for each list it asks.
  //
  // The words of the name with the case bit 0x20 set in every byte, each
  // multiplied into the hash with the length: names equal with A-Z folded
  // give equal words in the same order (so do a few others, such as '@'
  // and '`', which the comparison behind the hash tells apart). The last
  // word is taken so that it ends with the name (overlapping the one
  // before, or made of two overlapping halves, or of single bytes for the
  // shortest names).
  constexpr uint64_t kCaseBits = 0x2020202020202020u;
  const char* const p = name.data();
  const size_t n = name.size();
  uint64_t hash = 0x243F6A8885A308D3u ^ n;
  if (n >= 8) {
    for (size_t at = 0; at + 8 < n; at += 8) {
      hash = MixWord(hash ^ (Load8(p + at) | kCaseBits));
    }
    hash = MixWord(hash ^ (Load8(p + n - 8) | kCaseBits));
  } else if (n >= 4) {
    const uint64_t word = Load4(p) | (Load4(p + n - 4) << 32);
    hash = MixWord(hash ^ (word | kCaseBits));
  } else if (n > 0) {
    const uint64_t word =
        static_cast<unsigned char>(p[0]) |
        (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
        (uint64_t{static_cast<unsigned char>(p[n - 1])} << 16);
    hash = MixWord(hash ^ (word | kCaseBits));
  }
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
  Changed();
  std::vector<Slot, SlotAllocator<Slot>>().swap(slots_);
  shift_ = 64;
  Reserve(entries_.size());
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    Index(it, NameHash(it->name));
  }
}

int UserList::Add(std::string_view name, int32_t flags, int32_t level) {
  return AddEntry(name, flags, level) != nullptr ? 1 : 0;
}

UserEntry* UserList::AddEntry(std::string_view name, int32_t flags,
                              int32_t level) {
  // The name is stored cut, so it must be looked up cut as well.
  const std::string_view stored = name.substr(0, kMaxNameLength);
  if (UserEntry* const listed = Find(stored)) {
    // On a list with a limit every Add of a listed name is a sighting.
    if (limit_ != 0) MarkSeen(listed);
    return listed;
  }
  const uint64_t hash = NameHash(stored);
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
    return nullptr;
  }
  if (nextOrder_ == std::numeric_limits<uint32_t>::max()) {
    // Out of numbers: number the entries again from the oldest, in the
    // order they stand in.
    nextOrder_ = 0;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      it->order = nextOrder_++;
    }
  } else {
    entries_.front().order = nextOrder_++;
  }
  Index(entries_.begin(), hash);
  LinkAsNewest(&entries_.front());
  UserEntry* const added = &entries_.front();
  if (limit_ != 0) DropOverLimit(added);
  Changed();
  return added;
}

int UserList::Remove(std::string_view name) {
  if (slots_.empty()) return 0;
  const size_t slot = SlotFor(name, NameHash(name));
  if (slots_[slot].hash == 0) return 0;
  const Position position = slots_[slot].position;
  Unindex(slot);
  Unlink(&*position);
  entries_.erase(position);
  Changed();
  return 1;
}

UserEntry* UserList::Find(std::string_view name) {
  if (slots_.empty()) return nullptr;
  const uint64_t hash = NameHash(name);
  const size_t mask = slots_.size() - 1;
  for (size_t i = Home(hash);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.hash == 0) return nullptr;
    if (slot.hash == hash && SameName(slot.position->name, name)) {
      return &*slot.position;
    }
  }
}

const UserEntry* UserList::Find(std::string_view name) const {
  return const_cast<UserList*>(this)->Find(name);
}

UserList::WildPattern UserList::Describe(const UserEntry& entry) {
  // The pattern as the matcher reads it, up to a NUL.
  const char* const pattern = entry.name.c_str();
  const size_t length = std::strlen(pattern);
  WildPattern wild{&entry, 0, 0, 0, 0};
  // Every character takes exactly one character of the name, but a
  // backslash (the one it quotes does), '*' and '%' (any number) and '~'
  // (one blank or more).
  bool unbounded = false;
  for (size_t i = 0; i < length; ++i) {
    const char c = pattern[i];
    if (c == '*' || c == '%') {
      unbounded = true;
      continue;
    }
    if (c == '~') unbounded = true;
    if (c == '\\' && i + 1 < length) ++i;
    ++wild.shortest;
  }
  wild.longest = unbounded ? std::numeric_limits<size_t>::max() : wild.shortest;
  // A letter or digit, quoted or not, is matched as itself: first against
  // the name's first character, last against its last, since the whole
  // name must be used up.
  auto literal = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   (c >= '0' && c <= '9')
               ? FoldAscii(c)
               : '\0';
  };
  if (length > 0) {
    wild.first = literal(pattern[0]);
    wild.last = literal(pattern[length - 1]);
  }
  return wild;
}

const std::vector<UserList::WildPattern>& UserList::WildPatterns() const {
  if (!wildCurrent_) {
    wild_.clear();
    for (const UserEntry& entry : entries_) {
      if (!IsPlainPattern(entry.name)) wild_.push_back(Describe(entry));
    }
    wild_.shrink_to_fit();
    wildCurrent_ = true;
  }
  return wild_;
}

const UserEntry* UserList::FindPattern(std::string_view name) const {
  // The matcher reads the name up to a NUL, and nothing matches an empty
  // name.
  name = name.substr(0, name.find('\0'));
  if (name.empty()) return nullptr;
  const UserEntry* plain = Find(name);
  if (plain != nullptr && !IsPlainPattern(plain->name)) plain = nullptr;
  const char first = FoldAscii(name.front());
  const char last = FoldAscii(name.back());
  std::string text;
  for (const WildPattern& wild : WildPatterns()) {
    // Everything further down the list is older than the plain match.
    if (plain != nullptr && plain->order > wild.entry->order) return plain;
    if (name.size() < wild.shortest || name.size() > wild.longest ||
        (wild.first != '\0' && wild.first != first) ||
        (wild.last != '\0' && wild.last != last)) {
      continue;
    }
    if (text.empty()) text = name;
    if (WildcardMatchWhole(wild.entry->name.c_str(), text.c_str()) != 0) {
      return wild.entry;
    }
  }
  return plain;
}

void UserList::Clear() {
  Changed();
  nextOrder_ = 0;
  seen_ = SeenOrder();
  entries_.clear();
  std::vector<Slot, SlotAllocator<Slot>>().swap(slots_);
  shift_ = 64;
}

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
