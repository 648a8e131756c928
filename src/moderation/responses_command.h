#ifndef VEX_MODERATION_RESPONSES_COMMAND_H_
#define VEX_MODERATION_RESPONSES_COMMAND_H_

#include <string>

namespace vex {

class CommandContext;
class OwnerResponses;

// The answer to "responses <text>", without the whisper around it: which
// line of the owner's answers file would answer the text as talk, "Line 3
// would answer: what is vex* = %n: a channel bot", or that none would.
// `responses` is null when no file is set.
std::string ResponsesAnswer(const OwnerResponses* responses,
                            const std::string& text);

// responses <text>: whispers ResponsesAnswer, cut to one line.
int Responses(CommandContext& bot, const std::string& speaker,
              const char* arguments);

}  // namespace vex

#endif  // VEX_MODERATION_RESPONSES_COMMAND_H_
