#ifndef VEX_CORE_SERVER_QUOTA_H_
#define VEX_CORE_SERVER_QUOTA_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace vex {

// The server's flood limit (the `quota` setting): it weighs every line after
// the login at one unit per started `charactersPerUnit` characters (an emote
// twice), refuses lines past `units` within `windowSeconds` and drops a
// client that keeps on. Off while `units` is 0.
struct ServerQuota {
  int units = 0;
  int windowSeconds = 0;
  int charactersPerUnit = 0;
  int longestLine = 0;

  bool enabled() const { return units > 0; }
  // The units the server counts for `line` (its line end not counted).
  int Weight(std::string_view line) const;
  // The longest text, without its line end, that `line` may carry: the
  // longest line the server takes, and no more than fits the whole quota.
  // 0 when no such line can ever pass.
  size_t LongestText(std::string_view line) const;
};

// The units sent lately, to keep under a ServerQuota. The server counts
// whole seconds, so a unit is held for a second past the window.
class QuotaLedger {
 public:
  // True when a line of `weight` units may leave at `now`.
  bool Allows(const ServerQuota& quota, int weight, int64_t now);
  void Book(int weight, int64_t now);
  // A new connection starts with nothing counted.
  void Clear() { sent_.clear(); }

 private:
  struct Sent {
    int64_t at;
    int weight;
  };
  std::deque<Sent> sent_;
  int total_ = 0;
};

// Cuts `line` to what the quota lets through, keeping its line end. False
// when no line of its kind can pass the quota at all.
bool FitLineToQuota(const ServerQuota& quota, std::string& line);

}  // namespace vex

#endif  // VEX_CORE_SERVER_QUOTA_H_
