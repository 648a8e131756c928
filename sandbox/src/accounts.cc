/*
 * Turns the text of an accounts file into a lookup table and answers login and rights questions
 * from it. Load reads the whole file and hands it to Parse, which stops at the first bad line with
 * an error naming that line. Check and RightsOf look names up in lower case, the form Parse stores
 * them in, so all three must fold names the same way.
 */
#include "accounts.h"

#include <fstream>
#include <sstream>

#include "flags.h"
#include "format.h"
#include "text.h"

namespace sandbox {

namespace {

std::string At(std::string_view origin, int line_number) {
  return Format("%.*s:%d: ", static_cast<int>(origin.size()), origin.data(),
                line_number);
}

// Reads "admin,voice" into the account; empty or what is wrong.
std::string ParseAttributes(std::string_view text, int* rights,
                            bool* bot_access) {
  for (;;) {
    const size_t comma = text.find(',');
    const std::string_view attribute = text.substr(0, comma);
    if (attribute == "admin") {
      *rights |= kFlagAdministrator;
    } else if (attribute == "operator") {
      *rights |= kFlagOperator;
    } else if (attribute == "voice") {
      *rights |= kFlagVoice;
    } else if (attribute == "no-bot") {
      *bot_access = false;
    } else {
      return Format(
          "unknown attribute '%.*s' (admin, operator, voice or no-bot)",
          static_cast<int>(attribute.size()), attribute.data());
    }
    // Tested after the attribute is judged, so the last one counts too, while "admin," goes round
    // once more with an empty attribute and is refused.
    if (comma == std::string_view::npos) return std::string();
    text = text.substr(comma + 1);
  }
}

}  // namespace

Status Accounts::Parse(std::string_view text, std::string_view origin,
                       Accounts* accounts) {
  // Filled apart from the caller's object, which therefore stays as it was when a line is refused.
  Accounts result;
  // Set before any line is read: a file without accounts gives a list that lets nobody in, not an
  // open sandbox.
  result.restricted_ = true;
  int line_number = 0;
  std::string_view line;
  while (NextContentLine(&text, &line_number, &line)) {
    std::string_view password;
    const std::string_view word = SplitWord(line, &password);
    const size_t hash = word.find('#');
    const std::string_view name = word.substr(0, hash);
    if (!IsValidName(name)) {
      return Status::Error(At(origin, line_number) +
                           Format("'%.*s' is not a valid account name",
                                  static_cast<int>(name.size()), name.data()));
    }
    Account account;
    account.password = std::string(password);
    if (hash != std::string_view::npos) {
      const std::string complaint = ParseAttributes(
          word.substr(hash + 1), &account.rights, &account.bot_access);
      if (!complaint.empty()) {
        return Status::Error(At(origin, line_number) + complaint);
      }
    }
    // emplace leaves an existing key alone and reports false, so "Owner" followed by "owner" is an
    // error and not a change of password.
    if (!result.accounts_.emplace(Lower(name), std::move(account)).second) {
      return Status::Error(At(origin, line_number) +
                           Format("account '%.*s' is listed twice",
                                  static_cast<int>(name.size()), name.data()));
    }
  }
  *accounts = std::move(result);
  return Status::Ok();
}

Status Accounts::Load(const std::string& path, Accounts* accounts) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Status::Error(Format("cannot read %s", path.c_str()));
  std::ostringstream contents;
  contents << file.rdbuf();
  return Parse(contents.str(), path, accounts);
}

Accounts::Verdict Accounts::Check(std::string_view name,
                                  std::string_view password) const {
  if (!restricted_) return Verdict::kAccepted;
  const auto it = accounts_.find(Lower(name));
  if (it == accounts_.end()) return Verdict::kUnknownAccount;
  // The password is tested before gateway access, so kNoBotAccess is returned only when the
  // password was right.
  if (it->second.password != password) return Verdict::kWrongPassword;
  return it->second.bot_access ? Verdict::kAccepted : Verdict::kNoBotAccess;
}

int Accounts::RightsOf(std::string_view name) const {
  const auto it = accounts_.find(Lower(name));
  return it == accounts_.end() ? 0 : it->second.rights;
}

}  // namespace sandbox
