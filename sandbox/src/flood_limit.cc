/*
 * Weighs each line, adds it to what the client spent in the last seconds and judges the sum.
 */
#include "flood_limit.h"

#include "text.h"

namespace sandbox {

// Rounds up: 40 characters weigh 1 unit, 41 weigh 2, and an empty line still weighs 1. An emote of
// 41 characters weighs 4.
int FloodLimit::Weight(std::string_view line) {
  const int length = static_cast<int>(line.size());
  int units = (length + kCharactersPerUnit - 1) / kCharactersPerUnit;
  if (units < 1) units = 1;
  if (!line.empty() && line.front() == '/') {
    const std::string word = Lower(SplitWord(line.substr(1), nullptr));
    if (word == "me" || word == "emote") units *= 2;
  }
  return units;
}

FloodLimit::Verdict FloodLimit::Count(std::string_view line, Millis now) {
  const std::int64_t second = now / 1000;
  // In second 10 the entries up to second 5 go and 6 to 10 stay. Stopping at the first recent
  // entry relies on times that do not run backwards.
  while (!spent_.empty() && spent_.front().second <= second - kWindowSeconds) {
    spent_.pop_front();
  }
  const int weight = Weight(line);
  int total = weight;
  for (const Spent& spent : spent_) total += spent.units;
  if (!spent_.empty() && spent_.back().second == second) {
    spent_.back().units += weight;
  } else {
    spent_.push_back({second, weight});
  }
  if (total >= kDisconnectUnits) return Verdict::kDisconnect;
  if (total > kUnitsAllowed) return Verdict::kRefuse;
  return Verdict::kPass;
}

}  // namespace sandbox
