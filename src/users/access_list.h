#ifndef VEX_USERS_ACCESS_LIST_H_
#define VEX_USERS_ACCESS_LIST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_stamp.h"
#include "core/input_file.h"
#include "users/user_list.h"

namespace vex {

// The access list: name patterns with levels, newest first (a UserList),
// the file it is kept in, and the rules of who may change it: who may add
// which pattern at which level, who may delete which entry and who may act
// against whom. A user's level is that of the newest entry that matches
// his name. Passive: it answers the rules and reads and writes its file
// when told; whoever holds it mutably decides when (the bot, and the
// commands through it).
class AccessList : public UserList {
 public:
  // The level of a name that no entry matches.
  static constexpr int32_t kUnlistedLevel = 50;
  // The level of the operator commands.
  static constexpr int32_t kOperatorLevel = 75;

  // `clock` must outlive the list.
  explicit AccessList(Platform& clock) : UserList(clock), clock_(clock) {}

  // Another path holds another file: the list has read nothing of it.
  void SetPath(std::string path) {
    if (path != path_) stamp_.reset();
    path_ = std::move(path);
  }
  const std::string& path() const { return path_; }
  // Adds the file's entries to the list, telling `note` of every line it
  // skips; false, with the reason in `*failure`, when the file cannot be
  // read.
  bool Load(const NoteSink& note, std::string* failure);
  // Writes the list to its file; false, with the log's words in `*failure`
  // and the user's in `*reason`, when it cannot.
  bool Save(std::string* failure, std::string* reason);
  // Replaces the list with the file's contents, telling `note` of every
  // line it skips; false, with the list as it was and the reason in
  // `*failure`, when the file cannot be read.
  bool Reload(const NoteSink& note, std::string* failure);
  // Whether the file is not the one the list last read or wrote: an owner
  // edited it by hand, or put another in its place.
  // False for a file the list has never read or written: a list made in
  // memory has no version of the file to compare.
  bool ChangedOnDisk() const {
    return stamp_.has_value() && FileStamp::Of(path_) != *stamp_;
  }

  // Whether `speaker` may add the new entry `pattern` at `level`: below his
  // own level only, and never one that would decide the level of a user at
  // or above his own.
  bool MayAdd(std::string_view speaker, std::string_view pattern,
              int32_t level) const;
  // Whether a new entry `pattern` could decide the level of some user at
  // level `mine` or above: it shares a possible name with an entry at or
  // above `mine`.
  bool CoversUserAtOrAbove(std::string_view pattern, int32_t mine) const;
  // Whether deleting the listed entry `removed` could lift a name to
  // `mine` or above.
  bool DeletionLifts(const UserEntry& removed, int32_t mine) const;
  // Whether `speaker` may delete the entry or name `target`.
  bool MayDelete(std::string_view speaker, std::string_view target) const;
  // Nobody acts against a user at or above his own level, himself
  // included.
  bool OutranksTarget(std::string_view speaker, std::string_view target) const {
    return LevelOf(target) < LevelOf(speaker);
  }
  // Whether an entry that names `speaker` exactly (no wildcard) gives him
  // operator level, and no newer pattern demotes him.
  bool IsListedOperator(std::string_view speaker) const;

  // Whether some user name could match both patterns.
  static bool MayShareName(std::string_view pattern, std::string_view entry);

 private:
  Platform& clock_;
  std::string path_;
  // The file as the list last read or wrote it.
  std::optional<FileStamp> stamp_;
};

}  // namespace vex

#endif  // VEX_USERS_ACCESS_LIST_H_
