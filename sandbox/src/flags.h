#ifndef VEX_SANDBOX_FLAGS_H_
#define VEX_SANDBOX_FLAGS_H_

#include <initializer_list>

namespace sandbox {

// Identifies one user of the sandbox, connected or simulated.
using ClientId = int;

// The flag bits of event lines, as a real server of this gateway sets them.
inline constexpr int kFlagAdministrator = 0x01;
inline constexpr int kFlagTempOp = 0x02;  // first into an empty channel
inline constexpr int kFlagVoice = 0x04;
inline constexpr int kFlagOperator = 0x08;   // operator by account
inline constexpr int kFlagGateway = 0x10;    // until the first /join
inline constexpr int kFlagSquelched = 0x20;  // as seen by the squelcher

// Only one rights bit shows, the first of administrator, operator,
// temporary operator and voice that the user holds.
inline int ShownRights(int rights) {
  for (int bit : {kFlagAdministrator, kFlagOperator, kFlagTempOp, kFlagVoice}) {
    if ((rights & bit) != 0) return bit;
  }
  return 0;
}

inline bool MayKick(int flags) {
  return (flags & (kFlagAdministrator | kFlagTempOp | kFlagOperator)) != 0;
}

// A temporary operator may kick but not ban.
inline bool MayBan(int flags) {
  return (flags & (kFlagAdministrator | kFlagOperator)) != 0;
}

}  // namespace sandbox

#endif  // VEX_SANDBOX_FLAGS_H_
