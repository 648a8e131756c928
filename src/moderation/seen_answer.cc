#include "moderation/seen_answer.h"

#include "core/format.h"

namespace vex {

std::string AgoText(int64_t seconds) {
  struct Unit {
    int64_t seconds;
    const char* name;
  };
  constexpr Unit kUnits[] = {{86'400, "day"}, {3'600, "hour"}, {60, "minute"}};
  std::string text;
  int shown = 0;
  for (const Unit& unit : kUnits) {
    const int64_t count = seconds / unit.seconds;
    seconds %= unit.seconds;
    if (shown == 2 || (count == 0 && shown == 0)) continue;
    // Units shown are neighbours: "3 days", not "3 days 7 minutes".
    if (count == 0) break;
    text +=
        Format("%s%lld %s%s", text.empty() ? "" : " ",
               static_cast<long long>(count), unit.name, count == 1 ? "" : "s");
    ++shown;
  }
  return text.empty() ? "less than a minute" : text;
}

std::string SeenAnswer(std::string_view name, bool hereNow, Sighting what,
                       int64_t secondsAgo, std::string_view channel) {
  const int length = static_cast<int>(name.size());
  if (hereNow) return Format("%.*s is here now.", length, name.data());
  if (what == Sighting::kNone) {
    return Format("I have not seen %.*s.", length, name.data());
  }
  const std::string ago = AgoText(secondsAgo < 0 ? 0 : secondsAgo);
  const int channelLength = static_cast<int>(channel.size());
  if (channel.empty() && what != Sighting::kWhispered) {
    return Format("%.*s was here %s ago.", length, name.data(), ago.c_str());
  }
  switch (what) {
    case Sighting::kWhispered:
      return Format("%.*s whispered to me %s ago.", length, name.data(),
                    ago.c_str());
    case Sighting::kJoined:
      return Format("%.*s was here %s ago, joining %.*s.", length, name.data(),
                    ago.c_str(), channelLength, channel.data());
    case Sighting::kTalked:
      return Format("%.*s was here %s ago, talking in %.*s.", length,
                    name.data(), ago.c_str(), channelLength, channel.data());
    default:
      return Format("%.*s was here %s ago, leaving %.*s.", length, name.data(),
                    ago.c_str(), channelLength, channel.data());
  }
}

}  // namespace vex
