#ifndef VEX_FUZZ_FUZZ_SUPPORT_H_
#define VEX_FUZZ_FUZZ_SUPPORT_H_

// Helpers shared by the libFuzzer harnesses: a scratch directory, a log kept
// in memory, a fake platform that checks every line the bot writes, and a
// whole bot set up the way the unit tests set one up.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bot/chat_bot.h"
#include "bot/chat_client.h"
#include "moderation/command_table.h"
#include "support/fake_platform.h"

namespace vex::fuzz {

// Reports a broken property with the input's context and aborts, which
// libFuzzer records as a crash with the input that caused it.
[[noreturn]] void Fail(const char* what, std::string_view detail = {});

#define VEX_FUZZ_CHECK(condition, detail)                      \
  do {                                                         \
    if (!(condition)) ::vex::fuzz::Fail(#condition, (detail)); \
  } while (false)

// A directory of the harness's own, on a memory file system when there is
// one (saves sync their files), made on first use and removed at exit. The
// process's working directory is moved there, so that nothing a harness
// does can write into the source tree.
const std::string& ScratchDir();

void WriteScratchFile(const std::string& path, std::string_view contents);

// The log of a client kept in memory instead of a file.
class MemoryLog {
 public:
  explicit MemoryLog(ChatClient& client);
  ~MemoryLog();
  MemoryLog(const MemoryLog&) = delete;
  MemoryLog& operator=(const MemoryLog&) = delete;

  // Everything logged so far.
  std::string Text();

 private:
  ChatClient& client_;
  char* buffer_ = nullptr;
  size_t size_ = 0;
};

// Every log line is a 24-character time, a blank, a message without CR,
// LF or any other control byte but tab, and CR LF.
void CheckLogLines(std::string_view log);

// Checks one line as the bot hands it to the socket or leaves it queued: at
// most 255 bytes, ending in LF, with no other LF in it (user text must never
// start a second server line).
void CheckOutgoingLine(std::string_view line);

// The fake platform, checking every write.
class CheckingPlatform : public testing::FakePlatform {
 public:
  bool SendAll(int sock, const char* data, size_t length) override;
};

// A whole bot on the checking platform: commands registered, the name Robo,
// the access password "pw", an access list of Owner 100, Op 75, *lamer* 0,
// Friend 60 and Boss 100, its user list file in the scratch directory, its
// log in memory and an open fake connection.
// A bot whose lists a harness may set up directly.
class FuzzableBot : public ChatBot {
 public:
  using ChatBot::ChatBot;
  using ChatBot::mutableAccessList;
  using ChatBot::mutableSeenList;
};

struct FuzzBot {
  FuzzBot();
  // Checks the log and every line still waiting in the queue.
  void CheckInvariants();

  CheckingPlatform platform;
  CommandTable commands;
  FuzzableBot bot{platform, commands};
  MemoryLog log{bot};
  testing::FakeConnection* connection = nullptr;
};

// The lines of `data`, cut at LF (the LF dropped); a last piece without LF
// counts as a line too.
std::vector<std::string> SplitLines(std::string_view data);

}  // namespace vex::fuzz

#endif  // VEX_FUZZ_FUZZ_SUPPORT_H_
