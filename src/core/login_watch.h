#ifndef VEX_CORE_LOGIN_WATCH_H_
#define VEX_CORE_LOGIN_WATCH_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace vex {

// The login of each connection: the account it logs in with and the login
// line made of it, whether the server has confirmed the login (its 2010
// line), when the login line left, the last few lines the server said
// before (to quote when the login fails), how the session ended, and how
// long to wait after logins that keep failing. The password leaves only in
// the login line: whatever the watch quotes has it masked. Passive: it
// never sees the log or the socket, and hands the caller what to write.
// Times are monotonic seconds.
class LoginWatch {
 public:
  // How long the server has to confirm a login.
  static constexpr int kConfirmationSeconds = 30;
  // How a session ended, for the pause before the next connection.
  enum class End { kConnectionLost, kRefused, kUnconfirmed };

  void SetAccount(std::string userName, std::string password);
  const std::string& userName() const { return userName_; }
  // 0x03, 0x04, the user name, CR LF, the password, CR LF: one line.
  std::string LoginLine() const;
  // How much of the login line its log entry may show: the two bytes and
  // the user name, never the password.
  size_t LoggableLength() const { return 2 + userName_.size(); }

  // A new connection: nothing confirmed or heard yet, the session not over.
  void StartConnection();
  // The login line went out as line `id`, at `sentAt` (-1 while it waits).
  void LoginOffered(uint64_t id, int64_t sentAt);
  // The line `id` has left at `now`.
  void NoteSent(uint64_t id, int64_t now);
  // The server's 2010 line: the login holds, and failures start afresh.
  void Confirm();
  bool confirmed() const { return confirmed_; }
  int64_t sentAt() const { return sentAt_; }
  End end() const { return end_; }

  // A line without a leading digit before the login was confirmed; false,
  // with the log line in `*logLine`, when it refuses the login.
  bool NoteLine(std::string_view line, std::string* logLine);
  // True, with the log line in `*logLine`, when the login line left long
  // enough before `now` and the server has not confirmed it;
  // `unfinishedLine` is what it sent after its last line end (a prompt).
  bool TimedOut(int64_t now, std::string_view unfinishedLine,
                std::string* logLine);
  // The pause before the next login after this session: 0 when it ended by
  // a lost connection; else a minute, doubling to half an hour while logins
  // keep failing.
  int NextPause();

  // A server line fit to quote in the log: one line, cut short, the
  // password masked (left as it is only for comparing, never for the log).
  std::string Quotable(std::string_view text, bool maskPassword = true) const;

 private:
  std::string userName_;
  std::string password_;
  // The password of the login line last offered.
  std::string offeredPassword_;
  bool confirmed_ = false;
  uint64_t lineId_ = 0;
  int64_t sentAt_ = -1;
  std::deque<std::string> transcript_;
  End end_ = End::kConnectionLost;
  int pause_ = 0;
};

}  // namespace vex

#endif  // VEX_CORE_LOGIN_WATCH_H_
