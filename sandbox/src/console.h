#ifndef VEX_SANDBOX_CONSOLE_H_
#define VEX_SANDBOX_CONSOLE_H_

#include <string>
#include <string_view>
#include <vector>

#include "gateway.h"

namespace sandbox {

// The interactive console: a person at the terminal acts as any simulated
// user. Passive: it is handed one typed line at a time and returns what to
// print; the channels' own happenings reach the terminal through the
// transcript.
//
//   Ann: hello            Ann says hello (Ann logs in and joins the console's
//                         channel first when she is new); "Ann: /me waves"
//                         and "Ann: /w Robo hi" send commands as Ann
//   /as Ann /w Robo hi    the same as "Ann: /w Robo hi"
//   /join Ann [channel]   Ann joins a channel (the console's by default)
//   /leave Ann            Ann logs off
//   /channel Other        new simulated users join Other from now on
//   /grant Robo tempop    give a logged-in user exactly these rights (admin,
//                         operator, voice, tempop or none)
//   /rule limit 2 Main    a channel rule (limit N, operators-only,
//                         restricted, or open to drop them)
//   /who                  who is where
//   /help                 this list
//   /quit                 stop the server
class Console {
 public:
  explicit Console(std::string channel = "Main")
      : channel_(std::move(channel)) {}

  std::vector<std::string> Handle(std::string_view line, Gateway& gateway);
  bool quit() const { return quit_; }

 private:
  std::vector<std::string> ActAs(std::string_view name, std::string_view line,
                                 Gateway& gateway);

  std::string channel_;
  bool quit_ = false;
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_CONSOLE_H_
