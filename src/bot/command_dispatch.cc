#include <cstring>
#include <string>

#include "bot/chat_bot.h"
#include "core/text.h"
#include "moderation/command_handlers.h"
#include "moderation/command_table.h"

namespace vex {

int32_t ChatBot::WhisperLevel(const std::string& speaker) const {
  return seenList_.IsValidated(speaker) ? accessList_.LevelOf(speaker) : 0;
}

int ChatBot::TryCommand(const std::string& speaker, const std::string& text) {
  const int32_t level = WhisperLevel(speaker);
  const char* rest = nullptr;
  const int slot = commands_.Named(text.c_str(), &rest);
  if (slot < 0) return 0;
  const CommandSlot& command = commands_.Slot(slot);
  // A command above the speaker's level is talk, unless refusals are told.
  // Not logged as a command: none runs.
  if (level < command.minimumLevel) {
    return TellsRefusals() ? TellLevelNeeded(*this, speaker, command) : 0;
  }
  // The password given to validate must never reach the log, and a
  // guessing flood must not flood it: validate logs its own outcomes.
  if (!EqualFoldingAscii(command.name, "validate")) {
    LogCommand(speaker, level, text);
  }
  // What a command sends is one answer for the one who gave it: before
  // everything but the login once he has validated, and with the answers to
  // the unvalidated before that.
  const LinesFor answer(*this, seenList_.IsValidated(speaker)
                                   ? LineClass::kCommand
                                   : LineClass::kUnvalidated);
  return command.handler(*this, speaker, rest) != 0 ? 1 : 0;
}

void ChatBot::LogCommand(const std::string& speaker, int32_t level,
                         const std::string& text) {
  LogLimited(LogKind::kCommand, "Command from %s (level %d): %s",
             speaker.c_str(), level, text.c_str());
}

int ChatBot::OnWhisper(const std::string& name, int32_t flags,
                       std::string& text) {
  // The entry must exist before any command runs: validate marks it.
  seenList_.AddSighting(name, flags, 50, Sighting::kWhispered, "");
  // The server drops these bytes from everything the bot sends, so a
  // command must be judged without them: "say \x03/ban Owner" would leave
  // the bot as "/ban Owner" past the test for a leading slash.
  if (std::memchr(text.data(), '\x03', text.size()) != nullptr ||
      std::memchr(text.data(), '\x04', text.size()) != nullptr) {
    std::erase_if(text, [](char c) { return c == '\x03' || c == '\x04'; });
  }
  if (TryCommand(name, text)) return 1;
  return ChatClient::OnWhisper(name, flags, text);
}

}  // namespace vex
