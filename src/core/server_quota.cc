/*
 * Works out what a line costs under the server's flood limit and whether it may leave now.
 * FitLineToQuota first cuts a line to a length that can pass at all; Allows then weighs it against
 * the units sent lately, and Book records it once it goes out. With the quota off, lines weigh
 * nothing and pass unchanged.
 */
#include "core/server_quota.h"

#include "core/text.h"

namespace vex {

namespace {

std::string_view LineEnd(std::string_view line) {
  // The longer ending is tried first, or the CR would count as text.
  if (line.ends_with("\r\n")) return "\r\n";
  if (line.ends_with("\n")) return "\n";
  return "";
}

// The server counts an emote twice.
bool IsEmote(std::string_view line) {
  for (std::string_view command : {"/me", "/emote"}) {
    if (line.size() >= command.size() &&
        EqualFoldingAscii(line.substr(0, command.size()), command) &&
        (line.size() == command.size() || IsWhiteSpace(line[command.size()]))) {
      return true;
    }
  }
  return false;
}

}  // namespace

int ServerQuota::Weight(std::string_view line) const {
  if (!enabled()) return 0;
  const size_t text = line.size() - LineEnd(line).size();
  const size_t perUnit = static_cast<size_t>(charactersPerUnit);
  // Rounds up: at 50 characters per unit, 101 characters cost 3 units, or 6 as an emote.
  const int units = static_cast<int>((text + perUnit - 1) / perUnit);
  return IsEmote(line) ? 2 * units : units;
}

size_t ServerQuota::LongestText(std::string_view line) const {
  // Halving rounds down: of 5 units an emote can use 2 before doubling, and of 1 unit none, which
  // gives 0.
  const int multiplier = IsEmote(line) ? 2 : 1;
  const size_t fitting =
      static_cast<size_t>(units / multiplier) * charactersPerUnit;
  return std::min(static_cast<size_t>(longestLine), fitting);
}

bool QuotaLedger::Allows(const ServerQuota& quota, int weight, int64_t now) {
  if (!quota.enabled()) return true;
  // Entries lie in order of time, so the expired ones are all at the front.
  while (!sent_.empty() && now - sent_.front().at > quota.windowSeconds) {
    total_ -= sent_.front().weight;
    sent_.pop_front();
  }
  return total_ + weight <= quota.units;
}

void QuotaLedger::Book(int weight, int64_t now) {
  if (weight <= 0) return;
  sent_.push_back({now, weight});
  total_ += weight;
}

bool FitLineToQuota(const ServerQuota& quota, std::string& line) {
  if (!quota.enabled()) return true;
  const size_t longest = quota.LongestText(line);
  if (longest == 0) return false;
  const std::string ending(LineEnd(line));
  if (line.size() - ending.size() <= longest) return true;
  line.resize(longest);
  line += ending;
  return true;
}

}  // namespace vex
