#ifndef VEX_MODERATION_SEEN_ANSWER_H_
#define VEX_MODERATION_SEEN_ANSWER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vex {

// What the bot saw a user do last.
enum class Sighting : uint8_t { kNone, kJoined, kLeft, kTalked, kWhispered };

// How long ago, in the two largest units that are not zero: "2 hours
// 5 minutes", "1 day", "less than a minute".
std::string AgoText(int64_t seconds);

// The text of the answer to "seen <name>", without the whisper around it:
// "Bob was here 2 hours 5 minutes ago, leaving Main.", "Bob is here now.",
// "I have not seen Bob." `channel` is where the user was seen; a whisper
// has none.
std::string SeenAnswer(std::string_view name, bool hereNow, Sighting what,
                       int64_t secondsAgo, std::string_view channel);

}  // namespace vex

#endif  // VEX_MODERATION_SEEN_ANSWER_H_
