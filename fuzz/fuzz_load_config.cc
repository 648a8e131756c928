// "Vex.cfg" contents through LoadConfig, compared with a model of the
// reading rules written from the configuration file's description:
// pieces of at most 255 bytes ending at LF, comments by the very first
// character, the split at the first '=', CR or LF, keys without regard to
// case, values cut at their first blank except `home`, everything cut to 127
// characters, and one log line per unknown key with its line number.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/format.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kLongest = 127;

bool IsBlankByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view SkipBlanks(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsBlankByte(text[at])) ++at;
  return text.substr(at);
}

std::string FirstWordOf(std::string_view text) {
  text = SkipBlanks(text);
  size_t end = 0;
  while (end < text.size() && !IsBlankByte(text[end])) ++end;
  return std::string(text.substr(0, std::min(end, kLongest)));
}

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

struct Settings {
  std::string userName, password, server, home, userList, accessPassword;
  std::vector<std::string> unrecognized;
  bool operator==(const Settings&) const = default;
};

Settings Model(std::string_view file) {
  Settings settings;
  size_t at = 0;
  int number = 0;
  while (at < file.size()) {
    size_t length = std::min<size_t>(255, file.size() - at);
    const size_t lineFeed = file.find('\n', at);
    if (lineFeed != std::string_view::npos) {
      length = std::min(length, lineFeed - at + 1);
    }
    std::string_view line = file.substr(at, length);
    at += length;
    ++number;
    line = line.substr(0, line.find('\0'));
    if (!line.empty() && (line[0] == ';' || line[0] == '/')) continue;
    const size_t keyStart = line.find_first_not_of("=\r\n");
    if (keyStart == std::string_view::npos) continue;
    const size_t split = line.find_first_of("=\r\n", keyStart);
    if (split == std::string_view::npos) continue;
    const size_t valueStart = line.find_first_not_of("\r\n", split + 1);
    if (valueStart == std::string_view::npos) continue;
    const std::string_view value = SkipBlanks(line.substr(
        valueStart, line.find_first_of("\r\n", valueStart) - valueStart));
    const std::string key =
        FirstWordOf(line.substr(keyStart, split - keyStart));
    if (SameKey(key, "username")) {
      settings.userName = FirstWordOf(value);
    } else if (SameKey(key, "password")) {
      settings.password = FirstWordOf(value);
    } else if (SameKey(key, "server")) {
      settings.server = FirstWordOf(value);
    } else if (SameKey(key, "home")) {
      settings.home = std::string(value.substr(0, kLongest));
    } else if (SameKey(key, "userlist")) {
      settings.userList = FirstWordOf(value);
    } else if (SameKey(key, "accesspassword")) {
      settings.accessPassword = FirstWordOf(value);
    } else {
      settings.unrecognized.push_back(
          vex::Format("Unrecognized token \"%s\" in config file line %d.",
                      key.c_str(), number));
    }
  }
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::fuzz;
  const std::string path = ScratchDir() + "/Vex.cfg";
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  WriteScratchFile(path, file);

  vex::testing::FakePlatform platform;
  vex::CommandTable commands;
  vex::ChatBot bot(platform, commands);
  MemoryLog log(bot);
  VEX_FUZZ_CHECK(bot.LoadConfig(path.c_str()) == 1, bot.setupError);

  Settings loaded{
      bot.userName,     bot.password,       bot.server, bot.homeChannel,
      bot.userListPath, bot.accessPassword, {}};
  const std::string logText = log.Text();
  CheckLogLines(logText);
  for (size_t start = 0, end;
       (end = logText.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    loaded.unrecognized.push_back(logText.substr(start + 25, end - start - 25));
  }
  const Settings expected = Model(file);
  VEX_FUZZ_CHECK(loaded == expected, file);
  return 0;
}
