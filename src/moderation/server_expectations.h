#ifndef VEX_MODERATION_SERVER_EXPECTATIONS_H_
#define VEX_MODERATION_SERVER_EXPECTATIONS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex {

// What the bot expects of the server's answers to its lines, followed by
// the lines' ids: its own bans (did the user leave?), users' requests with
// the line that says a command worked, said only when no error came in
// time, and a join that makes its channel the home channel only once the
// server puts the bot there. Bounded whatever a flood makes the bot send.
// Passive: ids and times in, decisions out; the caller sends what it is
// told. Times are monotonic seconds; a line that waits has sentAt -1 until
// NoteSent.
class ServerExpectations {
 public:
  // How long after one of its lines left the bot takes the server's error
  // line as the answer to it.
  static constexpr int64_t kAnswerSeconds = 3;
  // How long the bot gives its own ban before it looks whether it took.
  static constexpr int64_t kBanTakesSeconds = 5;
  // How long a join may go unanswered before the bot gives up on it.
  static constexpr int64_t kJoinAnswerSeconds = 10;
  static constexpr size_t kMostOwnBans = 64;
  static constexpr size_t kMostRequests = 32;

  struct PendingJoin {
    std::string channel;
    std::string requester;
    uint64_t lineId = 0;
    int64_t sentAt = -1;
  };

  // The bot's own ban of `name` is line `id`; a name already expected
  // (letter case aside) stays as it was.
  void BanOffered(std::string_view name, uint64_t id, int64_t sentAt);
  // Line `id` is a command for `requester`; `claim`, when not empty, goes
  // to him once the line has been out for kAnswerSeconds without an error.
  void RequestOffered(std::string requester, uint64_t id, int64_t sentAt,
                      std::string claim);
  // Line `id` joins `channelName` for `requester`; a join expected earlier
  // is forgotten.
  void JoinOffered(std::string channelName, std::string requester, uint64_t id,
                   int64_t sentAt);
  void ForgetJoin() { join_.reset(); }
  const std::optional<PendingJoin>& join() const { return join_; }
  // The join, taken out of what is expected.
  std::optional<PendingJoin> TakeJoin();

  // Whether nothing is expected at all, which most lines find.
  bool Empty() const { return bans_.empty() && requests_.empty() && !join_; }
  // Line `id` left at `now`.
  void NoteSent(uint64_t id, int64_t now);
  // A new connection: lines of the last that never left never will.
  void Clear();

  // The names whose bans have been out kBanTakesSeconds at `now`, of those
  // `stillThere` says are in the channel yet; every such ban is done.
  std::vector<std::string> UntakenBans(
      int64_t now, const std::function<bool(const std::string&)>& stillThere);
  // The claims of requests out longer than kAnswerSeconds at `now` without
  // an error; every such request is done.
  std::vector<std::string> DueClaims(int64_t now);
  // Whether the join has been out longer than kJoinAnswerSeconds.
  bool JoinOverdue(int64_t now) const {
    return join_ && join_->sentAt >= 0 &&
           now - join_->sentAt > kJoinAnswerSeconds;
  }
  // An error of the server for the command line `id`: the requester of the
  // first request of that line not yet answered, now answered; null when
  // it is nobody's.
  const std::string* Refused(uint64_t id);

 private:
  struct OwnBan {
    std::string name;
    uint64_t lineId = 0;
    int64_t sentAt = -1;
  };
  struct Request {
    std::string requester;
    uint64_t lineId = 0;
    int64_t sentAt = -1;
    bool answered = false;
    std::string claim;
  };

  std::vector<OwnBan> bans_;
  std::deque<Request> requests_;
  std::optional<PendingJoin> join_;
};

}  // namespace vex

#endif  // VEX_MODERATION_SERVER_EXPECTATIONS_H_
