#ifndef VEX_MODERATION_SEEN_ANSWER_H_
#define VEX_MODERATION_SEEN_ANSWER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "users/user_entry.h"

namespace vex {

// How long ago, in the two largest units that are not zero: "2 hours
// 5 minutes", "1 day", "less than a minute".
std::string AgoText(int64_t seconds);

// The text of the answer to "seen <name>", without the whisper around it:
// "Bob was here 2 hours 5 minutes ago, leaving Main.", "Bob is here now.",
// "I have not seen Bob." `channel` is where the user was seen; a whisper
// has none, and a sighting in a channel not kept leaves it empty too.
std::string SeenAnswer(std::string_view name, bool hereNow, Sighting what,
                       int64_t secondsAgo, std::string_view channel);

}  // namespace vex

#endif  // VEX_MODERATION_SEEN_ANSWER_H_
