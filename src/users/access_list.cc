#include "users/access_list.h"

#include <string>
#include <utility>

#include "core/wildcard_match.h"
#include "users/pattern_intersection.h"
#include "users/user_list_file.h"

namespace vex {

namespace {

// True when a pattern names exactly one name (letter case aside): no
// character of it is special to the matcher.
bool IsPlainName(std::string_view pattern) {
  return pattern.find_first_of("*?%~\\") == std::string_view::npos;
}

}  // namespace

bool AccessList::Load(const NoteSink& note, std::string* failure) {
  if (!LoadUserList(*this, path_, note, failure)) return false;
  stamp_ = FileStamp::Of(path_);
  return true;
}

bool AccessList::Save(std::string* failure, std::string* reason) {
  if (!SaveUserList(*this, path_, failure, reason)) return false;
  stamp_ = FileStamp::Of(path_);
  return true;
}

bool AccessList::Reload(const NoteSink& note, std::string* failure) {
  UserList fresh(clock_);
  if (!LoadUserList(fresh, path_, note, failure)) return false;
  UserList::operator=(std::move(fresh));
  stamp_ = FileStamp::Of(path_);
  return true;
}

bool AccessList::MayShareName(std::string_view pattern,
                              std::string_view entry) {
  const std::string p(pattern);
  const std::string e(entry);
  if (IsPlainName(p)) return WildcardMatchWhole(e.c_str(), p.c_str()) != 0;
  if (IsPlainName(e)) return WildcardMatchWhole(p.c_str(), e.c_str()) != 0;
  return PatternsMayShareName(p, e);
}

// A new entry goes in front of every older one, so it decides the level of
// every user whose name it matches. Nobody may decide the level of a user
// at or above his own, himself included (the rule that userdel keeps):
// otherwise a level-75 shitadd of "*" or "Own*" would shitlist the masters.
// Such a user has that level from some entry at or above it, so the new
// pattern must share no name with any of those: not a test against the
// names the bot happens to know, which misses masters it has not seen.
bool AccessList::CoversUserAtOrAbove(std::string_view pattern,
                                     int32_t mine) const {
  for (const UserEntry& entry : Entries()) {
    if (entry.level >= mine && MayShareName(pattern, entry.name)) return true;
  }
  return false;
}

// Below his own level only: a master who could add names at 100 would make
// masters, and nobody may lift a name from below his level to it.
bool AccessList::MayAdd(std::string_view speaker, std::string_view pattern,
                        int32_t level) const {
  const int32_t mine = LevelOf(speaker);
  return level < mine && !CoversUserAtOrAbove(pattern, mine);
}

// The names `removed` decided fall back to the first older entry that
// matches them, or to the unlisted level: refused when some older entry at
// or above `mine` may share a name with it (a refusal too many is safe, a
// lift is not). Otherwise a level-75 shitdel of "StaffIntern 20" in front
// of "Staff* 100" would make a master.
bool AccessList::DeletionLifts(const UserEntry& removed, int32_t mine) const {
  if (kUnlistedLevel >= mine) return true;
  bool older = false;
  for (const UserEntry& entry : Entries()) {
    if (&entry == &removed) {
      older = true;
    } else if (older && entry.level >= mine &&
               MayShareName(removed.name, entry.name)) {
      return true;
    }
  }
  return false;
}

// Nobody deletes an entry at or above his own level, nor one whose names
// would then stand at or above it.
bool AccessList::MayDelete(std::string_view speaker,
                           std::string_view target) const {
  const int32_t mine = LevelOf(speaker);
  if (LevelOf(target) >= mine) return false;
  // The entry's own level as well: a pattern need not match its own text
  // ("x\*" names "x*"), and read as a name it would count as level 0.
  const UserEntry* entry = Find(target);
  return entry == nullptr ||
         (entry->level < mine && !DeletionLifts(*entry, mine));
}

// An account that the list names exactly at operator level, and that no
// newer pattern demotes, is its owner's alone: nobody else can take that
// name.
bool AccessList::IsListedOperator(std::string_view speaker) const {
  const UserEntry* entry = Find(speaker);
  return entry != nullptr && UserList::IsPlainPattern(entry->name) &&
         entry->level >= kOperatorLevel && LevelOf(speaker) >= kOperatorLevel;
}

}  // namespace vex
