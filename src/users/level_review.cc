#include "users/level_review.h"

#include "core/wildcard_match.h"
#include "users/pattern_intersection.h"

namespace vex {

LevelReview::LevelReview(const UserList& list) : list_(list) {
  for (const UserEntry& entry : list.Entries()) {
    if (!UserList::IsPlainPattern(entry.name)) patterns_.push_back(&entry);
  }
}

namespace {

// Whether `inner`'s names all lie among `outer`'s, for all the check can
// tell: `outer` matches `inner`'s text, its wildcards read as letters.
// Exact for patterns of '*' and letters; an `outer` with '?' or '%' may
// swallow one of `inner`'s wildcards and count a wider pattern as within.
bool IsWithin(const UserEntry& inner, const UserEntry& outer) {
  return WildcardMatchWhole(outer.name.c_str(), inner.name.c_str()) != 0;
}

}  // namespace

std::optional<LevelReview::Override> LevelReview::OverrideOf(
    const UserEntry& entry) {
  if (UserList::IsPlainPattern(entry.name)) {
    const UserEntry* winner = list_.FindPattern(entry.name);
    if (winner == nullptr || winner == &entry || winner->level == entry.level) {
      return std::nullopt;
    }
    return Override{winner, entry.name, true};
  }
  for (const UserEntry* later : patterns_) {
    if (later->order <= entry.order) break;
    if (later->level == entry.level || IsWithin(*later, entry)) continue;
    if (pairsCompared_ == kMostPairs) {
      comparedOnlyInPart_ = true;
      break;
    }
    ++pairsCompared_;
    std::string name;
    if (!PatternsMayShareName(entry.name, later->name, &name) || name.empty()) {
      continue;
    }
    // The name may be one that a still later line, a plain exception
    // perhaps, gives the entry's own level again.
    const UserEntry* winner = list_.FindPattern(name);
    if (winner != nullptr && winner != &entry && winner->level != entry.level) {
      return Override{winner, name, false};
    }
  }
  return std::nullopt;
}

bool LevelReview::AnybodyAtOrAbove(int32_t level) const {
  for (const UserEntry& entry : list_.Entries()) {
    if (entry.level < level) continue;
    if (UserList::IsPlainPattern(entry.name)) {
      if (list_.LevelOf(entry.name) >= level) return true;
      continue;
    }
    // A pattern's shortest name stands for the rest: a later line that
    // takes it most likely takes them all.
    std::string name;
    if (!PatternsMayShareName(entry.name, entry.name, &name)) continue;
    if (name.empty() || list_.LevelOf(name) >= level) return true;
  }
  return false;
}

}  // namespace vex
