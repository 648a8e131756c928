#ifndef VEX_SANDBOX_OPTIONS_H_
#define VEX_SANDBOX_OPTIONS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "channel_rules.h"
#include "status.h"

namespace sandbox {

struct Options {
  std::string listen = "127.0.0.1";
  bool allow_remote = false;
  std::string accounts_path;
  std::string script_path;
  std::string transcript_path;
  bool console = false;     // --console: read the console even from a pipe
  bool no_console = false;  // --no-console: never read standard input
  bool verbose = false;
  bool help = false;
  bool no_flood_limit = false;
  bool designate = false;
  ChannelRules rules;  // every --rule, in order
  // For tests of slow readers: the cap of a client's unsent output, and the
  // kernel send buffer of each connection (0 keeps the system's default).
  size_t output_cap = 64 * 1024;
  int send_buffer = 0;
};

// The arguments after the program name. Options take their value as the
// next argument or after '=' ("--listen 127.0.0.5", "--listen=127.0.0.5").
Status ParseOptions(const std::vector<std::string>& arguments,
                    Options* options);

// The listen address must be a loopback address unless --allow-remote.
Status CheckListenAddress(const Options& options);

std::string Usage();

}  // namespace sandbox

#endif  // VEX_SANDBOX_OPTIONS_H_
