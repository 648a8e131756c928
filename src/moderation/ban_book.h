#ifndef VEX_MODERATION_BAN_BOOK_H_
#define VEX_MODERATION_BAN_BOOK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/input_file.h"

namespace vex {

// The bans the bot made at its users' asking: who is banned, who asked,
// when, until when and why. Kept in a file beside the user list, so that a
// ban with a time is lifted on time also after a reconnection or a
// restart. Passive: the caller says what the time is, sends the unbans and
// saves; names compare as the bot compares them (A-Z folded).
class BanBook {
 public:
  struct Ban {
    std::string name;
    std::string requester;
    int64_t bannedAt = 0;  // wall-clock seconds
    int64_t until = 0;     // wall-clock seconds; 0: until an unban
    std::string reason;
  };

  // Past this many bans the oldest without a time goes first, then the
  // oldest: a flood of ban commands cannot grow the file without end.
  static constexpr size_t kMostBans = 1000;
  static constexpr size_t kFileLimit = size_t{1} << 20;

  // Where the bans are kept: VexB.lst beside the user list.
  static std::string PathBeside(const std::string& userListPath);

  // Replaces the bans held with the file's; a file that does not exist
  // holds none. Every line skipped is told to `note` with its number.
  // False, with the bans held unchanged and the reason in `failure`, when
  // the file cannot be read.
  bool Load(const std::string& path, const NoteSink& note,
            std::string* failure);
  // Replaces the file with the bans held, atomically. 1 when saved, else 0
  // with the story in `failure` and the system's reason in `reason`.
  int Save(const std::string& path, std::string* failure,
           std::string* reason = nullptr) const;

  // Adds the ban as the newest, in place of one of the same name. Returns
  // the name of a ban dropped to stay within kMostBans, or empty.
  std::string Add(Ban ban);
  // False when no ban of that name is held.
  bool Remove(std::string_view name);
  const Ban* Find(std::string_view name) const;
  // The names whose time is up at `now`, the longest overdue first.
  std::vector<std::string> Due(int64_t now) const;
  // Whether a ban's time is up at `now`: the idle tick's question, answered
  // without a look at the bans.
  bool AnyDue(int64_t now) const { return nextDue_ != 0 && nextDue_ <= now; }
  bool HasTimed() const { return nextDue_ != 0; }

  // Newest first.
  const std::vector<Ban>& bans() const { return bans_; }
  bool empty() const { return bans_.empty(); }

 private:
  // Keeps nextDue_ with the bans.
  void FindNextDue();

  std::vector<Ban> bans_;
  // The earliest time a ban is up; 0 when no ban has a time.
  int64_t nextDue_ = 0;
};

}  // namespace vex

#endif  // VEX_MODERATION_BAN_BOOK_H_
