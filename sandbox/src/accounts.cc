#include "accounts.h"

#include <fstream>
#include <sstream>

#include "format.h"
#include "text.h"

namespace sandbox {

Status Accounts::Parse(std::string_view text, std::string_view origin,
                       Accounts* accounts) {
  Accounts result;
  result.restricted_ = true;
  int line_number = 0;
  std::string_view line;
  while (NextContentLine(&text, &line_number, &line)) {
    std::string_view password;
    const std::string_view name = SplitWord(line, &password);
    if (!IsValidName(name)) {
      return Status::Error(Format("%.*s:%d: '%.*s' is not a valid account name",
                                  static_cast<int>(origin.size()),
                                  origin.data(), line_number,
                                  static_cast<int>(name.size()), name.data()));
    }
    if (!result.passwords_.emplace(Lower(name), std::string(password)).second) {
      return Status::Error(Format("%.*s:%d: account '%.*s' is listed twice",
                                  static_cast<int>(origin.size()),
                                  origin.data(), line_number,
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
  const auto it = passwords_.find(Lower(name));
  if (it == passwords_.end()) return Verdict::kUnknownAccount;
  return it->second == password ? Verdict::kAccepted : Verdict::kWrongPassword;
}

}  // namespace sandbox
