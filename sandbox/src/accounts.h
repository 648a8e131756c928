#ifndef VEX_SANDBOX_ACCOUNTS_H_
#define VEX_SANDBOX_ACCOUNTS_H_

#include <map>
#include <string>
#include <string_view>

#include "status.h"

namespace sandbox {

// The accounts that may log in. Without an accounts file the sandbox is
// open: every valid name logs in with any password. With one, only its names
// log in, each with its own password.
//
// The file holds one account a line, "name password"; the password is the
// rest of the line without blanks at its ends and compares exactly, the name
// compares without regard to ASCII case. Blank lines and lines whose first
// non-blank character is '#' are ignored. The name may carry attributes
// after a '#', separated by commas: "Owner#admin secret",
// "Guest#voice,no-bot guest". A '#' is no name character, so files without
// attributes read as they always did.
//
//   admin      server administrator (flag 0x01): may kick, ban and unban
//   operator   operator by account (0x08): may kick, ban and unban
//   voice      voice (0x04): no rights
//   no-bot     may not log in through this gateway
class Accounts {
 public:
  enum class Verdict {
    kAccepted,
    kUnknownAccount,
    kWrongPassword,
    kNoBotAccess,
  };

  // An open sandbox.
  Accounts() = default;

  // Reads accounts from the text of a file; `origin` names it in messages,
  // which carry the line number ("accounts.txt:3: ...").
  static Status Parse(std::string_view text, std::string_view origin,
                      Accounts* accounts);
  static Status Load(const std::string& path, Accounts* accounts);

  bool restricted() const { return restricted_; }
  size_t size() const { return accounts_.size(); }
  // A refused gateway login learns only that it failed; the verdict is for
  // the transcript.
  Verdict Check(std::string_view name, std::string_view password) const;
  // The rights bits of the account (administrator, operator, voice); none
  // for a name without an account.
  int RightsOf(std::string_view name) const;

 private:
  struct Account {
    std::string password;
    int rights = 0;
    bool bot_access = true;
  };

  bool restricted_ = false;
  std::map<std::string, Account> accounts_;  // by lower-case name
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_ACCOUNTS_H_
