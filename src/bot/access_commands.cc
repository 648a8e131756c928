// The bot's operations on its access list: validation, changes, the
// listing, and the list's file.

#include <string>
#include <utility>
#include <vector>

#include "bot/chat_bot.h"
#include "core/note_log.h"

namespace vex {

int ChatBot::ValidateUser(const std::string& speaker,
                          const std::string& given) {
  // With no access password configured nobody can validate.
  if (settings_.accessPassword.empty()) return 0;
  if (given != settings_.accessPassword) return 0;
  seenList_.SetValidated(speaker);
  return 1;
}

int ChatBot::AddAccess(std::string_view pattern, int32_t flags, int32_t level) {
  return accessList_.Add(pattern, flags, level);
}

int ChatBot::RemoveAccess(std::string_view pattern) {
  return accessList_.Remove(pattern);
}

void ChatBot::ListAccess(const std::string& speaker, int32_t limit) {
  Send("/w %s access List:\r\n", speaker.c_str());
  int listed = 0;
  int leftOut = 0;
  for (const UserEntry& entry : accessList_.Entries()) {
    if (entry.level > limit) continue;
    if (listed == kMostListedEntries) {
      ++leftOut;
      continue;
    }
    const std::string level = std::to_string(entry.level);
    WhisperWrapped(speaker, {entry.name, level});
    ++listed;
  }
  // A long list would hold the output for many minutes at the server's
  // pace: the rest is counted, not sent.
  if (leftOut > 0) {
    Send("/w %s %d more entries not shown.\r\n", speaker.c_str(), leftOut);
  }
  Send("/w %s End of Access List.\r\n", speaker.c_str());
}

int ChatBot::SaveAccessList(const std::string& requester) {
  std::string failure;
  std::string reason;
  if (accessList_.Save(&failure, &reason)) {
    return 1;
  }
  // Operators can make saves fail one after the other on a full disk.
  mutableLog().ProblemLimited(LogKind::kFailedSave,
                              "Cannot save the user list: %s", failure.c_str());
  // Whoever made the change must learn that it will not outlive a restart.
  if (!requester.empty()) {
    Send("/w %s Could not save the user list: %s\r\n", requester.c_str(),
         reason.c_str());
  }
  return 0;
}

void ChatBot::ReadAccessListIfChanged() {
  if (!accessList_.ChangedOnDisk()) return;
  const std::string& path = accessList_.path();
  NoteLog notes(mutableLog());
  notes.Begin(path);
  std::string failure;
  const bool loaded = accessList_.Reload(
      [&](const std::string& note) { notes.Add(note); }, &failure);
  notes.End();
  const int count = accessList_.Count();
  if (loaded) {
    Log("%s changed on disk since it was last read or written; read it again "
        "before the change: %d %s.",
        path.c_str(), count, count == 1 ? "entry" : "entries");
  } else {
    Problem(
        "%s changed on disk, but cannot be read again: %s; the change "
        "goes to the %d %s in memory.",
        path.c_str(), failure.c_str(), count, count == 1 ? "entry" : "entries");
  }
}

int ChatBot::ReloadUserList() {
  const std::string& userListPath = settings_.userListPath;
  NoteLog notes(mutableLog());
  notes.Begin(userListPath);
  std::string failure;
  const bool loaded = accessList_.Reload(
      [&](const std::string& note) { notes.Add(note); }, &failure);
  notes.End();
  if (!loaded) {
    const int count = accessList_.Count();
    Problem("Cannot reload the user list: %s; keeping the %d %s in memory.",
            failure.c_str(), count, count == 1 ? "entry" : "entries");
    return 0;
  }
  const int count = accessList_.Count();
  Log("Reloaded the user list from %s: %d %s.", userListPath.c_str(), count,
      count == 1 ? "entry" : "entries");
  return 1;
}

}  // namespace vex
