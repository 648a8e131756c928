// User list file contents through LoadUserList, compared with a model of the
// file's rules (pieces of at most 254 bytes ending at LF, ';' and '/'
// comments, words cut at spaces, CR and LF, patterns over 127 characters
// skipped, the first line of a name counting, newest entry first), then a
// save and a reload that must give back the same list, with no temporary
// file left behind.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "fuzz_support.h"
#include "users/user_list_file.h"

namespace {

using Entries = std::vector<std::pair<std::string, int32_t>>;

Entries EntriesOf(const vex::UserList& list) {
  Entries entries;
  for (const vex::UserEntry& entry : list.Entries()) {
    entries.emplace_back(entry.name, entry.level);
  }
  return entries;
}

bool SameName(std::string_view a, std::string_view b) {
  return vex::EqualFoldingAscii(a, b);
}

Entries Model(std::string_view file) {
  Entries newestFirst;
  size_t at = 0;
  while (at < file.size()) {
    size_t length = std::min<size_t>(254, file.size() - at);
    const size_t lineFeed = file.find('\n', at);
    if (lineFeed != std::string_view::npos) {
      length = std::min(length, lineFeed - at + 1);
    }
    std::string_view line = file.substr(at, length);
    at += length;
    line = line.substr(0, line.find('\0'));
    if (!line.empty() && (line[0] == ';' || line[0] == '/')) continue;
    std::vector<std::string_view> words;
    size_t i = 0;
    while (words.size() < 2) {
      i = line.find_first_not_of(" \r\n", i);
      if (i == std::string_view::npos) break;
      const size_t end = std::min(line.find_first_of(" \r\n", i), line.size());
      words.push_back(line.substr(i, end - i));
      i = end;
    }
    if (words.size() < 2 || words[0].size() > 127) continue;
    bool listed = false;
    for (const auto& entry : newestFirst)
      listed |= SameName(entry.first, words[0]);
    if (listed) continue;
    const std::string level(words[1]);
    newestFirst.insert(newestFirst.begin(),
                       {std::string(words[0]), vex::AtoiLike(level.c_str())});
  }
  return newestFirst;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::fuzz;
  const std::string path = ScratchDir() + "/users.lst";
  const std::string savedPath = ScratchDir() + "/saved.lst";
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  WriteScratchFile(path, file);

  vex::testing::FakePlatform platform;
  vex::UserList loaded(platform);
  std::string failure;
  VEX_FUZZ_CHECK(vex::LoadUserList(loaded, path, nullptr, &failure) == 1,
                 failure);
  VEX_FUZZ_CHECK(EntriesOf(loaded) == Model(file), file);

  VEX_FUZZ_CHECK(vex::SaveUserList(loaded, savedPath, &failure) == 1, failure);
  vex::UserList reloaded(platform);
  VEX_FUZZ_CHECK(vex::LoadUserList(reloaded, savedPath, nullptr, &failure) == 1,
                 failure);
  VEX_FUZZ_CHECK(EntriesOf(reloaded) == EntriesOf(loaded), file);
  VEX_FUZZ_CHECK(::access((savedPath + ".tmp").c_str(), F_OK) != 0, savedPath);
  std::remove(savedPath.c_str());
  return 0;
}
