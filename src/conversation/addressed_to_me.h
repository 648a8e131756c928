#ifndef VEX_CONVERSATION_ADDRESSED_TO_ME_H_
#define VEX_CONVERSATION_ADDRESSED_TO_ME_H_

#include <string>
#include <string_view>

#include "conversation/text_functions.h"

namespace vex {

class Channel;

// Whether a line of channel talk or an emote is meant for the bot: by its
// first and last words, a mention of the bot's name, the other users in
// the channel, and the last user the bot answered, whose next line needs
// not name it. Owns that last speaker and the bot's name folded for the
// search; the channel, which must outlive it, gives the name and the
// roster.
class Addressing {
 public:
  explicit Addressing(const Channel& channel) : channel_(channel) {}

  // 1 when the line is for the bot.
  int IsAddressedToMe(const std::string& speaker, const std::string& text);
  // Removes the first occurrence of the lower-case own name.
  std::string& RemoveOwnName(std::string& text);
  // LowerCopy(uniqueName), made again only when the name has changed.
  const FoldedNeedle& OwnNameFolded();

  const std::string& lastSpeaker() const { return lastSpeaker_; }
  // Talk of `speaker` is being answered (cut to the longest name).
  void SetLastSpeaker(std::string_view speaker);

 private:
  // IsAddressedToMe for a line that holds the own name `me` (folded) or
  // comes from the last speaker: decided by its words.
  int IsAddressedByWords(const std::string& speaker, const std::string& text,
                         const std::string& me);

  const Channel& channel_;
  // The name that ownNameFolded_ was made from.
  std::string ownNameSource_;
  FoldedNeedle ownNameFolded_;
  std::string lastSpeaker_;
};

}  // namespace vex

#endif  // VEX_CONVERSATION_ADDRESSED_TO_ME_H_
