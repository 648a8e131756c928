#ifndef VEX_BOT_CONFIG_CHECK_H_
#define VEX_BOT_CONFIG_CHECK_H_

#include <cstdio>

#include "platform/platform.h"

namespace vex {

// vex --check: reads "Vex.cfg" in the working directory, and the user list
// and the answers file it names, as the bot would, and reports on `out`
// every line the bot would skip or change, every setting that is missing
// or empty, an example password left in place, a server name that does
// not resolve, and the level each listed pattern gives. Connects to
// nothing and writes no file. Returns 0 when there was nothing to report,
// else 1.
int RunCheck(Platform& platform, std::FILE* out);

}  // namespace vex

#endif  // VEX_BOT_CONFIG_CHECK_H_
