/*
 * Gives the harnesses a bot to drive and the checks that stop a run when a property breaks. A
 * failed check goes to Fail, which prints the escaped detail and aborts. FuzzBot ties the pieces
 * together: its user list path lies under ScratchDir, its writes pass CheckOutgoingLine on the way
 * to the fake platform, and its log collects in a MemoryLog, which CheckInvariants reads back
 * along with the queue.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "conversation/reply_generator.h"
#include "moderation/command_handlers.h"

namespace vex::fuzz {

namespace {

void RemoveScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchDir(), ignored);
}

std::string Printable(std::string_view bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    // The backslash is escaped too (as \x5c), so a literal "\x0a" in the input cannot be mistaken
    // for an escaped LF.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    }
  }
  return shown;
}

}  // namespace

void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "\n*** broken: %s\n*** detail: %s\n", what,
               Printable(detail.substr(0, 600)).c_str());
  std::abort();
}

const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* base = "/dev/shm";
    if (::access(base, W_OK) != 0) {
      base = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
    }
    std::string pattern = std::string(base) + "/vex-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so from here on pattern holds the real directory name.
    if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp", pattern);
    if (::chdir(pattern.c_str()) != 0) Fail("chdir", pattern);
    return pattern;
  }();
  // Registered after dir is constructed, so at exit the handler runs before dir is destroyed and
  // can still read the path.
  static const bool cleanup = [] { return std::atexit(RemoveScratchDir); }();
  (void)cleanup;
  return dir;
}

void WriteScratchFile(const std::string& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) Fail("cannot write scratch file", path);
}

MemoryLog::MemoryLog(ChatClient& client) : client_(client) {
  // The stream keeps the addresses of buffer_ and size_ and updates both on each flush, so this
  // object must stay where it is while the log is open.
  std::FILE* stream = ::open_memstream(&buffer_, &size_);
  if (stream == nullptr) Fail("open_memstream");
  client_.LogToStream(stream);
}

MemoryLog::~MemoryLog() {
  // Closing comes first because the stream may still write to or move the buffer until then;
  // afterwards the buffer is ours to free.
  client_.CloseLog();
  std::free(buffer_);
}

std::string MemoryLog::Text() {
  // Every line is flushed as it is written, which brings the buffer up to
  // date.
  if (!client_.logFile().IsOpen()) return {};
  return std::string(buffer_, size_);
}

void CheckLogLines(std::string_view log) {
  size_t start = 0;
  while (start < log.size()) {
    const size_t end = log.find("\r\n", start);
    VEX_FUZZ_CHECK(end != std::string_view::npos, log.substr(start));
    const std::string_view line = log.substr(start, end - start);
    VEX_FUZZ_CHECK(line.size() >= 25 && line[24] == ' ', line);
    // The search above stops only at a CR LF pair, so a lone CR or LF would still be inside the
    // line.
    VEX_FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos, line);
    // Nothing that a terminal could take for a command.
    for (char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      VEX_FUZZ_CHECK((byte >= 0x20 || c == '\t') && byte != 0x7F, line);
    }
    start = end + 2;
  }
}

void CheckOutgoingLine(std::string_view line) {
  VEX_FUZZ_CHECK(line.size() <= 255, line);
  VEX_FUZZ_CHECK(!line.empty() && line.back() == '\n', line);
  // The first LF must be the last byte: "a\nb\n" has it at 1, not 3, and fails.
  VEX_FUZZ_CHECK(line.find('\n') == line.size() - 1, line);
}

bool CheckingPlatform::SendAll(int sock, const char* data, size_t length) {
  CheckOutgoingLine(std::string_view(data, length));
  return FakePlatform::SendAll(sock, data, length);
}

FuzzBot::FuzzBot() {
  // The reply generator is process-wide: every input starts it afresh so
  // that a crash replays from its input alone.
  TheReplyGenerator() = ReplyGenerator();
  RegisterCommands(commands);
  std::string none;
  bot.OnUniqueName("Robo", 0, none);
  Settings settings;
  settings.accessPassword = "pw";
  settings.userListPath = ScratchDir() + "/users.lst";
  bot.ApplySettings(settings);
  bot.mutableAccessList().Add("Owner", 0, 100);
  bot.mutableAccessList().Add("Op", 0, 75);
  bot.mutableAccessList().Add("*lamer*", 0, 0);
  bot.mutableAccessList().Add("Friend", 0, 60);
  bot.mutableAccessList().Add("Boss", 0, 100);
  connection = &platform.AddConnection();
  bot.Connect();
}

void FuzzBot::CheckInvariants() {
  CheckLogLines(log.Text());
  for (const WaitingLine* line : bot.output().InOrder()) {
    CheckOutgoingLine(line->bytes);
  }
}

// "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a", and empty data gives no lines.
std::vector<std::string> SplitLines(std::string_view data) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string_view::npos) end = data.size();
    lines.emplace_back(data.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace vex::fuzz
