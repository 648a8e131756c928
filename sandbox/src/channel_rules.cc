/*
 * Turns the text of a channel rule into an entry of a map keyed by lower-case channel name, and
 * looks entries up by the same key. Apply checks the kind, the number and the name before it
 * touches the map, so a rule that fails leaves the earlier ones as they were.
 */
#include "channel_rules.h"

#include "format.h"
#include "text.h"

namespace sandbox {

namespace {

constexpr int kLargestLimit = 100000;

// Six digits at most keep the value within 999999, so it cannot overflow an int: 100000 passes,
// 100001 is refused, 000002 gives 2. The limit is written only on success.
bool ParseLimit(std::string_view word, int* limit) {
  if (word.empty() || word.size() > 6) return false;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > kLargestLimit) return false;
  *limit = value;
  return true;
}

}  // namespace

Status ChannelRules::Apply(std::string_view rule) {
  std::string_view rest;
  const std::string kind = Lower(SplitWord(rule, &rest));
  int limit = -1;
  if (kind == "limit") {
    const std::string_view number = SplitWord(rest, &rest);
    if (!ParseLimit(number, &limit)) {
      return Status::Error(Format("'%.*s' is not a member limit from 0 to %d",
                                  static_cast<int>(number.size()),
                                  number.data(), kLargestLimit));
    }
  } else if (kind != "operators-only" && kind != "restricted" &&
             kind != "open") {
    return Status::Error(Format("a channel rule is %s", kSyntax));
  }
  const std::string_view channel = Trim(rest);
  if (!IsValidChannelName(channel)) {
    return Status::Error(Format("'%.*s' is not a valid channel name",
                                static_cast<int>(channel.size()),
                                channel.data()));
  }
  const std::string key = Lower(channel);
  if (kind == "open") {
    rules_.erase(key);
    return Status::Ok();
  }
  // A new entry starts without restrictions and an old one keeps its other fields: after "limit 2
  // Main", "restricted main" keeps the limit of 2, sets restricted and changes the stored name to
  // "main".
  ChannelRule& entry = rules_[key];
  entry.name = std::string(channel);
  if (kind == "limit") entry.limit = limit;
  if (kind == "operators-only") entry.operators_only = true;
  if (kind == "restricted") entry.restricted = true;
  return Status::Ok();
}

const ChannelRule* ChannelRules::Find(std::string_view channel) const {
  const auto it = rules_.find(Lower(channel));
  return it == rules_.end() ? nullptr : &it->second;
}

}  // namespace sandbox
