#include "moderation/responses_command.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "conversation/owner_responses.h"
#include "conversation/text_functions.h"
#include "core/format.h"
#include "core/text.h"
#include "moderation/command_context.h"
#include "moderation/help_commands.h"

namespace vex {

std::string ResponsesAnswer(const OwnerResponses* responses,
                            const std::string& text) {
  if (responses == nullptr) return "No answers file is set.";
  // The text as a line of talk reaches the owner's patterns: one line, at
  // most a line's length, without the punctuation around it.
  std::string line = text;
  StripLineBreaks(line);
  line.resize(std::min(line.size(), kMaxTextLength));
  const OwnerResponses::Response* response = responses->Find(TrimmedTalk(line));
  if (response == nullptr) {
    return "No line of the answers file would answer that.";
  }
  return Format("Line %d would answer: %s = %s", response->line,
                response->pattern.c_str(), response->reply.c_str());
}

int Responses(CommandContext& bot, const std::string& speaker,
              const char* arguments) {
  const std::string text = arguments != nullptr ? arguments : "";
  if (IsBlank(text)) return ReplyUsage(bot, speaker, "responses");
  std::string line =
      "/w " + speaker + " " + ResponsesAnswer(bot.ownerResponses(), text);
  const size_t longest = bot.LongestText(line);
  if (line.size() > longest) line.resize(longest);
  bot.Send("%s\r\n", line.c_str());
  return 1;
}

}  // namespace vex
