#ifndef VEX_SANDBOX_MILLIS_H_
#define VEX_SANDBOX_MILLIS_H_

#include <cstdint>

namespace sandbox {

// Milliseconds on the server's monotonic clock. The passive parts (gateway,
// flood limit, script runner) are handed the time and never read a clock,
// so tests drive them with made-up times.
using Millis = std::int64_t;

}  // namespace sandbox

#endif  // VEX_SANDBOX_MILLIS_H_
