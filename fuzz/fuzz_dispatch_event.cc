// Event lines through DispatchEvent on a whole bot over the fake platform.
// The input is a series of server lines cut at LF, dispatched in order on a
// fresh bot, one second apart, with the queue flushed after each, so that a
// sequence can validate a user and then run his commands. After every line
// the bot must have written only well-formed single lines and a well-formed
// log.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::fuzz;
  ScratchDir();
  FuzzBot fuzzBot;
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : SplitLines(input)) {
    // The receive loop hands over only lines that begin with a digit; a
    // whole bot must survive any other line all the same.
    fuzzBot.bot.DispatchEvent(line.c_str());
    fuzzBot.platform.Advance(1);
    fuzzBot.bot.FlushQueue();
    fuzzBot.bot.OnIdle();
  }
  fuzzBot.CheckInvariants();
  // Whatever happened, names keep to their bounds.
  const vex::ChatBot& bot = fuzzBot.bot;
  const std::string& uniqueName = bot.channel().uniqueName();
  VEX_FUZZ_CHECK(uniqueName.size() <= 127, uniqueName);
  VEX_FUZZ_CHECK(bot.channel().name().size() <= 127, bot.channel().name());
  VEX_FUZZ_CHECK(bot.home().homeChannel().size() <= 127,
                 bot.home().homeChannel());
  for (const vex::UserList* list :
       {static_cast<const vex::UserList*>(&bot.channel().roster()),
        static_cast<const vex::UserList*>(&bot.seenList()),
        static_cast<const vex::UserList*>(&bot.accessList())}) {
    for (const vex::UserEntry& entry : list->Entries()) {
      VEX_FUZZ_CHECK(entry.name.size() <= 127, entry.name);
    }
  }
  return 0;
}
