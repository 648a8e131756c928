#ifndef VEX_SANDBOX_CHANNEL_RULES_H_
#define VEX_SANDBOX_CHANNEL_RULES_H_

#include <map>
#include <string>
#include <string_view>

#include "status.h"

namespace sandbox {

// What a channel lets in, set by whoever runs the sandbox (options, script,
// console), kept whether the channel has members or not.
struct ChannelRule {
  std::string name;             // as the rule wrote it
  int limit = -1;               // most members at once; -1 for no limit
  bool operators_only = false;  // administrators and operators only
  bool restricted = false;      // nobody may /join it
};

// The rules by channel. A rule is written "limit N CHANNEL",
// "operators-only CHANNEL", "restricted CHANNEL" or "open CHANNEL" (which
// drops every rule of the channel); the channel name may hold blanks and
// ignores case. Rules of one channel add up.
class ChannelRules {
 public:
  static constexpr char kSyntax[] =
      "limit N CHANNEL, operators-only CHANNEL, restricted CHANNEL or open "
      "CHANNEL";

  Status Apply(std::string_view rule);
  // The rule of a channel; null when it has none.
  const ChannelRule* Find(std::string_view channel) const;

 private:
  std::map<std::string, ChannelRule> rules_;  // by lower-case name
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_CHANNEL_RULES_H_
