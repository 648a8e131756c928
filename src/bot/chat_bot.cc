#include "bot/chat_bot.h"

#include <string>
#include <vector>

#include "core/format.h"
#include "core/note_log.h"
#include "moderation/command_handlers.h"
#include "moderation/command_table.h"
#include "users/user_list_file.h"

namespace vex {

ChatBot::ChatBot(Platform& platform, CommandTable& commands)
    : ChatClient(platform),
      commands(commands),
      seenList(platform),
      accessList(platform),
      startedAt(platform.MonotonicSeconds()) {}

ChatBot::~ChatBot() {
  accessList.Clear();
  seenList.Clear();
}

int ChatBot::Setup(const char* configPath) {
  if (!LoadConfig(configPath)) return 0;
  ApplySeenLimit();
  RegisterCommands(commands);
  // The password must never go where the server expects the account name.
  setupError = AccountProblem(configPath);
  if (!setupError.empty()) return 0;
  if (userListPath.empty()) {
    setupError = Format("%s: no userlist file is configured", configPath);
    return 0;
  }
  NoteLog notes(*this);
  notes.Begin(userListPath);
  std::string failure;
  const int loaded = LoadUserList(
      accessList, userListPath,
      [&](const std::string& note) { notes.Add(note); }, &failure);
  notes.End();
  if (!loaded) {
    setupError = failure;
    return 0;
  }
  return 1;
}

void ChatBot::ApplySeenLimit() {
  // Past the limit the users seen longest ago are forgotten, validated ones
  // too (they validate again when they come back), but never one in the
  // channel now.
  seenList.SetLimit(seenLimit, [this](const UserEntry& user) {
    return roster.Find(user.name) != nullptr;
  });
}

int ChatBot::HasOperatorRights() const {
  return roster.HasOps(uniqueName, opFlags);
}

}  // namespace vex
