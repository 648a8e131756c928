#ifndef VEX_CORE_CHAT_EVENT_H_
#define VEX_CORE_CHAT_EVENT_H_

#include <cstdint>
#include <string>

namespace vex {

// The numeric codes that begin the server's event lines.
enum ChatEvent : int32_t {
  EventUserShown = 1001,
  EventUserJoined = 1002,
  EventUserLeft = 1003,
  EventWhisperIn = 1004,
  EventTalk = 1005,
  EventBroadcast = 1006,
  EventChannel = 1007,
  EventUserFlags = 1009,
  EventWhisperOut = 1010,
  EventChannelFull = 1013,
  EventChannelMissing = 1014,
  EventChannelRestricted = 1015,
  EventInfo = 1018,
  EventError = 1019,
  EventEmote = 1023,
  EventUniqueName = 2010,
};

// The fields of one event line.
struct EventFields {
  int32_t code = 0;
  std::string name;  // at most 127 bytes unless nameTooLong
  int32_t flags = 0;
  std::string text;  // at most 255 bytes
  // The name token was longer than a name may be; such a line is dropped.
  bool nameTooLong = false;
};

// True for the codes whose lines carry only a code and a quoted text.
bool IsTextOnlyEvent(int32_t code);

// Splits one line (without its LF) into its fields, as
// sscanf(line, "%d %s %s %x") followed by the text between the first and the
// last double quote. Always returns 1.
int ParseEventLine(const char* line, EventFields* fields);

}  // namespace vex

#endif  // VEX_CORE_CHAT_EVENT_H_
