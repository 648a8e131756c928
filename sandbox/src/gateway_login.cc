// The login: banner, prompts, the checks of the account, and the lobby with
// its welcome. A refused login is left open at a fresh prompt, without a
// time-out or a limit on the attempts, as a real server does; the next line
// is read as the next account name.

#include "format.h"
#include "gateway.h"
#include "text.h"

namespace sandbox {

namespace {

// Wrong password, unknown account and an account already logged in all get
// this, so that a client cannot tell them apart.
constexpr char kLoginFailed[] = "Login failed.";
constexpr char kNoBotAccess[] = "Account has no bot access.";

}  // namespace

void Gateway::LineClient(ClientId id) {
  User* user = Find(id);
  if (user == nullptr || user->stage != Stage::kConnected) return;
  user->stage = Stage::kName;
  SendRaw(id, Format("BOT or Telnet Connection from [%s]\r\n"
                     "\r\n"
                     "Enter your account name and password.\r\n"
                     "Sorry, there is no guest account.\r\n"
                     "\r\n"
                     "Username: ",
                     user->address.c_str()));
}

void Gateway::ReceiveName(User& user, std::string_view line) {
  const std::string clean = Sanitize(line);
  const std::string_view name = Trim(clean);
  if (name.empty()) return;
  user.account = std::string(name);
  user.stage = Stage::kPassword;
  // The echo completes the prompt's line.
  SendRaw(user.id, user.account + "\r\nPassword: ");
}

void Gateway::ReceivePassword(User& user, std::string_view line) {
  if (line.empty()) return;
  if (!IsValidName(user.account)) {
    RefuseLogin(user, kLoginFailed, "not a valid account name");
    return;
  }
  switch (accounts_.Check(user.account, line)) {
    case Accounts::Verdict::kUnknownAccount:
      RefuseLogin(user, kLoginFailed, "no such account");
      return;
    case Accounts::Verdict::kWrongPassword:
      RefuseLogin(user, kLoginFailed, "wrong password");
      return;
    case Accounts::Verdict::kNoBotAccess:
      RefuseLogin(user, kNoBotAccess, "no bot access");
      return;
    case Accounts::Verdict::kAccepted:
      break;
  }
  if (FindOnline(user.account) != nullptr) {
    RefuseLogin(user, kLoginFailed, "already logged in");
    return;
  }
  LogIn(user);
}

void Gateway::RefuseLogin(User& user, const char* message, const char* reason) {
  // The CR LF ends the "Password: " prompt's line.
  SendRaw(user.id, Format("\r\n%s\r\n\r\nUsername: ", message));
  Told(user, message);
  Note(Format("login refused for %s: %s", user.account.c_str(), reason));
  user.stage = Stage::kName;
}

void Gateway::LogIn(User& user) {
  user.name = user.account;
  user.stage = Stage::kOnline;
  user.rights = accounts_.RightsOf(user.name);
  user.fresh = true;
  if (user.simulated) {
    Note(Format("%s logged in (simulated)", user.name.c_str()));
  } else {
    SendRaw(user.id, "\r\n");
    Send(user.id, Format("2010 NAME %s", user.name.c_str()));
    Note(Format("%s logged in", user.name.c_str()));
  }
  Enter(user, kLobbyName, FlagsOf(user));
  Welcome(user);
}

void Gateway::Welcome(const User& user) {
  const char* name = user.name.c_str();
  Send(user.id,
       Format("1019 ERROR \"Hello %s, welcome to vex-sandbox!\"", name));
  Send(user.id, "1018 INFO \"\"");
  Send(user.id, "1018 INFO \"This is a chat server for trying bots offline.\"");
  Send(user.id, "1018 INFO \"Nothing said here leaves this machine.\"");
  Send(user.id, "1019 ERROR \"\"");
  Send(user.id, Format("1005 TALK %s %04x \"You have no mail.\"", name,
                       static_cast<unsigned>(FlagsOf(user, &user))));
}

}  // namespace sandbox
