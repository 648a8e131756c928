#include "bot/chat_bot.h"

#include <string>
#include <vector>

#include "core/config_reader.h"
#include "core/format.h"
#include "core/note_log.h"
#include "moderation/command_handlers.h"
#include "moderation/command_table.h"
#include "users/user_list_file.h"

namespace vex {

ChatBot::ChatBot(Platform& platform, CommandTable& commands)
    : ChatClient(platform),
      commands_(commands),
      accessList_(platform),
      seenList_(platform, ChatClient::channel().roster()),
      conversation_(*this, seenList_, addressing(), ChatClient::channel()),
      startedAt_(platform.MonotonicSeconds()) {}

ChatBot::~ChatBot() {
  accessList_.Clear();
  seenList_.Clear();
}

int ChatBot::Setup(const char* configPath) {
  if (!LoadConfig(configPath)) return 0;
  RegisterCommands(commands_);
  // The password must never go where the server expects the account name.
  setupError_ = settings_.AccountProblem(configPath);
  if (!setupError_.empty()) return 0;
  const std::string& userListPath = settings_.userListPath;
  if (userListPath.empty()) {
    setupError_ = Format("%s: no userlist file is configured", configPath);
    return 0;
  }
  NoteLog notes(mutableLog());
  notes.Begin(userListPath);
  std::string failure;
  const int loaded = LoadUserList(
      accessList_, userListPath,
      [&](const std::string& note) { notes.Add(note); }, &failure);
  notes.End();
  if (!loaded) {
    setupError_ = failure;
    return 0;
  }
  return 1;
}

int ChatBot::LoadConfig(const char* path) {
  // What reading the configuration skipped or changed, within bounds.
  NoteLog notes(mutableLog());
  notes.Begin(path);
  Settings read;
  const int loaded = ReadSettings(
      path, &read, [&](const std::string& note) { notes.Add(note); },
      &setupError_);
  notes.End();
  if (loaded) ApplySettings(read);
  return loaded;
}

void ChatBot::ApplySettings(const Settings& settings) {
  ChatClient::ApplySettings(settings);
  settings_ = settings;
  accessList_.SetPath(settings.userListPath);
  seenList_.SetLimit(settings.seenLimit);
}

int64_t ChatBot::Now() const { return platform().MonotonicSeconds(); }

int64_t ChatBot::Uptime() const { return Now() - startedAt_; }

int ChatBot::LogV(const char* format, va_list arguments) {
  return mutableLog().LogV(format, arguments);
}

int ChatBot::OnTalk(const std::string& speaker, std::string& text,
                    int whispered) {
  return conversation_.OnTalk(speaker, text, whispered);
}

int ChatBot::HasOperatorRights() const {
  return channel().HasOps(settings_.opFlags);
}

}  // namespace vex
