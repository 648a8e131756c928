#include <string>

#include "core/chat_bot.h"
#include "moderation/command_table.h"

namespace vex {

int ChatBot::TryCommand(const std::string& speaker, const std::string& text) {
  const int32_t level =
      seenList.IsValidated(speaker) ? accessList.LevelOf(speaker) : 0;
  return commands.Run(*this, speaker, level, text.c_str());
}

int ChatBot::OnWhisper(const std::string& name, int32_t flags,
                       std::string& text) {
  // The entry must exist before any command runs: validate marks it.
  seenList.Add(name, flags, 50);
  if (TryCommand(name, text)) return 1;
  return ChatClient::OnWhisper(name, flags, text);
}

}  // namespace vex
