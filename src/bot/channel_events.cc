/*
 * Reacts to what the server reports about the channel. Sightings of users go into the seen list
 * first, then the plain client's handler of the same event runs, and only after it do the join and
 * leave handlers read the roster to greet or rejoin. Server notices go to the rate-limited log
 * instead, and an error is also relayed to the user whose command it answers.
 */
#include <string>

#include "bot/chat_bot.h"

namespace vex {

int ChatBot::OnShutdown() {
  SaveAccessList();
  return ChatClient::OnShutdown();
}

int ChatBot::OnUserShown(const std::string& name, int32_t flags,
                         std::string& text) {
  seenList_.AddSighting(name, flags, 50, Sighting::kJoined, channel().name());
  return ChatClient::OnUserShown(name, flags, text);
}

int ChatBot::OnUserJoined(const std::string& name, int32_t flags,
                          std::string& text) {
  seenList_.AddSighting(name, flags, 50, Sighting::kJoined, channel().name());
  ChatClient::OnUserJoined(name, flags, text);
  // Only level 0 exactly counts as shitlisted, and the ban needs operator rights. Without them a
  // level 0 user falls through to the greeting check below.
  if (HasOperatorRights() && accessList_.LevelOf(name) == 0) {
    LogLimited(LogKind::kShitlistedJoin, "%s Is on the shitlist .",
               name.c_str());
    BanOnOwn(name);
    // Returning here keeps a banned user from being greeted or marked as greeted.
    return 1;
  }
  // The roster counts the bot too: 2 is the bot and the newcomer, so a third arrival gets no
  // greeting.
  if (channel().roster().Count() == 2) {
    SendFor({LineClass::kTalk, true}, "Yo!\r\n");
    seenList_.SetGreeted(name);
  }
  return 1;
}

int ChatBot::OnUserFlags(const std::string& name, int32_t flags,
                         std::string& text) {
  seenList_.SetFlags(name, flags);
  seenList_.Touch(name);
  return ChatClient::OnUserFlags(name, flags, text);
}

int ChatBot::OnUserLeft(const std::string& name, int32_t flags,
                        std::string& text) {
  // Like talk, leaving adds nobody to the seen list; it only updates a user already listed.
  seenList_.TouchSighting(name, Sighting::kLeft, channel().name());
  ChatClient::OnUserLeft(name, flags, text);
  // Alone without operator rights: rejoining an empty channel gives them.
  if (channel().roster().Count() == 1 && !HasOperatorRights()) {
    SendFor({LineClass::kModeration, true}, "/rejoin\r\n");
  }
  return 1;
}

int ChatBot::OnBroadcast(const std::string&, int32_t, std::string& text) {
  LogLimited(LogKind::kBroadcast, "BROADCAST MSG: %s\n", text.c_str());
  return 1;
}

int ChatBot::OnChannelFull(const std::string&, int32_t, std::string& text) {
  LogLimited(LogKind::kChannelFull, "CHANNEL FULL: %s\n", text.c_str());
  return 1;
}

int ChatBot::OnChannelMissing(const std::string&, int32_t, std::string& text) {
  LogLimited(LogKind::kChannelMissing, "CHANNEL DOES NOT EXIST: %s\n",
             text.c_str());
  return 1;
}

int ChatBot::OnChannelRestricted(const std::string&, int32_t,
                                 std::string& text) {
  LogLimited(LogKind::kChannelRestricted, "CHANNEL RESTRICTED: %s\n",
             text.c_str());
  return 1;
}

int ChatBot::OnInfo(const std::string&, int32_t, std::string& text) {
  LogLimited(LogKind::kInfo, "INFO: %s\n", text.c_str());
  return 1;
}

int ChatBot::OnError(const std::string&, int32_t, std::string& text) {
  LogLimited(LogKind::kError, "ERROR: %s\n", text.c_str());
  RelayRefusal(text);
  return 1;
}

int ChatBot::OnWhisperSent(const std::string&, int32_t, std::string&) {
  return 1;
}

int ChatBot::OnChannelTalk(const std::string& name, int32_t flags,
                           std::string& text) {
  // Talk adds nobody to the seen list, but keeps a listed user in it.
  seenList_.TouchSighting(name, Sighting::kTalked, channel().name());
  return ChatClient::OnChannelTalk(name, flags, text);
}

int ChatBot::OnEmote(const std::string& name, int32_t flags,
                     std::string& text) {
  // Unlike talk, an emote does add an unlisted user, under the same kTalked kind.
  seenList_.AddSighting(name, flags, 50, Sighting::kTalked, channel().name());
  return ChatClient::OnEmote(name, flags, text);
}

}  // namespace vex
