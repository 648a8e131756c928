/*
 * Turns one event line into a call of the handler for its code, and gives the handlers their basic
 * behaviour. Some keep the channel state current or schedule a return home when the bot finds
 * itself elsewhere; others just accept the event. A derived class can do its own work first and
 * then pass the event on to the version here, as ChatBot does with whispers.
 */
#include <string>

#include "bot/chat_client.h"
#include "core/chat_event.h"
#include "core/text.h"

namespace vex {

// The result tells whether the line reached a handler: 0 for an over-long name or an unlisted
// code, otherwise 1, whatever the handler itself returned.
int ChatClient::DispatchEvent(const char* line) {
  // The handlers get references into this one member, so parsing another line from inside a
  // handler would overwrite the name and text it is still using.
  EventFields& fields = eventFields_;
  ParseEventLine(line, &fields);
  if (fields.nameTooLong) {
    // A name cut short could collide with another user's name.
    LogLimited(LogKind::kLongName,
               "Dropped event %d: its name is longer than %zu characters.",
               fields.code, kMaxNameLength);
    return 0;
  }
  const std::string& name = fields.name;
  const int32_t flags = fields.flags;
  std::string& text = fields.text;
  // Most lines are channel talk.
  if (fields.code == EventTalk) {
    OnChannelTalk(name, flags, text);
    return 1;
  }
  switch (fields.code) {
    case EventUserShown:
      OnUserShown(name, flags, text);
      return 1;
    case EventUserJoined:
      OnUserJoined(name, flags, text);
      return 1;
    case EventUserLeft:
      OnUserLeft(name, flags, text);
      return 1;
    case EventWhisperIn:
      OnWhisper(name, flags, text);
      return 1;
    case EventBroadcast:
      OnBroadcast(name, flags, text);
      return 1;
    case EventChannel:
      OnChannel(name, flags, text);
      return 1;
    case EventUserFlags:
      OnUserFlags(name, flags, text);
      return 1;
    case EventWhisperOut:
      OnWhisperSent(name, flags, text);
      return 1;
    case EventChannelFull:
      OnChannelFull(name, flags, text);
      return 1;
    case EventChannelMissing:
      OnChannelMissing(name, flags, text);
      return 1;
    case EventChannelRestricted:
      OnChannelRestricted(name, flags, text);
      return 1;
    case EventInfo:
      OnInfo(name, flags, text);
      return 1;
    case EventError:
      OnError(name, flags, text);
      return 1;
    case EventEmote:
      OnEmote(name, flags, text);
      return 1;
    case EventUniqueName:
      OnUniqueName(name, flags, text);
      // The handler has run by now, so the name is stored before ConfirmLogin. The test keeps a
      // later event of this kind from confirming the login again.
      if (!loginWatch_.confirmed()) ConfirmLogin();
      return 1;
    default:
      return 0;
  }
}

int ChatClient::OnStart() { return 1; }

int ChatClient::OnShutdown() {
  CloseLog();
  return 1;
}

// Gives 0 while the output is backed up, else 1. OnWhisper below drops this result and reports 1
// either way.
int ChatClient::OnTalk(const std::string&, std::string&, int) {
  return output_.BackedUp() ? 0 : 1;
}

int ChatClient::OnUserShown(const std::string& name, int32_t flags,
                            std::string&) {
  channel_.UserShown(name, flags);
  return 1;
}

int ChatClient::OnUserJoined(const std::string& name, int32_t flags,
                             std::string& text) {
  // The class name pins the call to this version: a derived class's own OnUserShown does not run
  // for a join.
  return ChatClient::OnUserShown(name, flags, text);
}

int ChatClient::OnUserFlags(const std::string& name, int32_t flags,
                            std::string&) {
  channel_.FlagsChanged(name, flags);
  return 1;
}

int ChatClient::OnUserLeft(const std::string& name, int32_t, std::string&) {
  if (channel_.UserLeft(name)) {
    // Kicked: the server leaves the bot in no channel at all.
    ScheduleHomeCheck(HomeChannel::kCheckDelaySeconds);
  }
  return 1;
}

int ChatClient::OnBroadcast(const std::string&, int32_t, std::string&) {
  return 1;
}

int ChatClient::OnChannel(const std::string&, int32_t, std::string& text) {
  // The new channel is recorded before the home test, which has to judge where the bot is now.
  channel_.Entered(text);
  if (InHomeChannel()) {
    home_.Reached();
  } else {
    // Sent elsewhere (a lobby, "The Void" after a ban): back home soon.
    ScheduleHomeCheck(HomeChannel::kCheckDelaySeconds);
  }
  return 1;
}

int ChatClient::OnWhisper(const std::string& name, int32_t, std::string& text) {
  OnTalk(name, text, 1);
  return 1;
}

int ChatClient::OnWhisperSent(const std::string&, int32_t, std::string&) {
  return 1;
}

int ChatClient::OnEmote(const std::string& name, int32_t flags,
                        std::string& text) {
  // An emote is handled as channel talk, again by this class's version and not by a derived one.
  return ChatClient::OnChannelTalk(name, flags, text);
}

int ChatClient::OnChannelFull(const std::string&, int32_t, std::string&) {
  return 1;
}

int ChatClient::OnChannelMissing(const std::string&, int32_t, std::string&) {
  return 1;
}

int ChatClient::OnChannelRestricted(const std::string&, int32_t, std::string&) {
  return 1;
}

int ChatClient::OnInfo(const std::string&, int32_t, std::string&) { return 1; }

int ChatClient::OnError(const std::string&, int32_t, std::string&) { return 1; }

int ChatClient::OnUniqueName(const std::string& name, int32_t, std::string&) {
  channel_.SetUniqueName(name);
  return 1;
}

}  // namespace vex
