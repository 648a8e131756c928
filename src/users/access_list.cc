#include <string>

#include "core/chat_bot.h"
#include "users/user_list_file.h"

namespace vex {

int ChatBot::ValidateUser(const std::string& speaker,
                          const std::string& given) {
  // With no access password configured nobody can validate.
  if (accessPassword.empty()) return 0;
  if (given != accessPassword) return 0;
  seenList.SetValidated(speaker);
  return 1;
}

int ChatBot::AddAccess(std::string_view pattern, int32_t flags, int32_t level) {
  return accessList.Add(pattern, flags, level);
}

int ChatBot::RemoveAccess(std::string_view pattern) {
  return accessList.Remove(pattern);
}

void ChatBot::ListAccess(const std::string& speaker, int32_t limit) {
  Send("/w %s access List:\r\n", speaker.c_str());
  int listed = 0;
  int leftOut = 0;
  for (const UserEntry& entry : accessList.Entries()) {
    if (entry.level > limit) continue;
    if (listed == kMostListedEntries) {
      ++leftOut;
      continue;
    }
    Send("/w %s %s %d\r\n", speaker.c_str(), entry.name.c_str(), entry.level);
    ++listed;
  }
  // A long list would hold the output for many minutes at the server's
  // pace: the rest is counted, not sent.
  if (leftOut > 0) {
    Send("/w %s %d more entries not shown.\r\n", speaker.c_str(), leftOut);
  }
  Send("/w %s End of Access List.\r\n", speaker.c_str());
}

int ChatBot::SaveAccessList() {
  std::string failure;
  if (SaveUserList(accessList, userListPath, &failure)) return 1;
  Log("Cannot save the user list: %s", failure.c_str());
  return 0;
}

}  // namespace vex
