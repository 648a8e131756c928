#include "moderation/ban_book.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <utility>

#include "core/format.h"
#include "core/line_pieces.h"
#include "core/replaced_file.h"
#include "core/text.h"

namespace vex {

namespace {

// A line of the file: five fields apart by tabs, the reason last.
constexpr size_t kLongestLine = 1023;
constexpr size_t kLongestName = 127;

bool ParseSeconds(std::string_view text, int64_t* seconds) {
  if (text.empty()) return false;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), *seconds);
  return error == std::errc() && end == text.data() + text.size() &&
         *seconds >= 0;
}

// Splits at tabs into at most `most` fields; the last keeps its tabs.
std::vector<std::string_view> Fields(std::string_view line, size_t most) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < most) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) break;
    fields.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  fields.push_back(line);
  return fields;
}

// What the file may not hold inside a field: a tab would move the fields.
std::string FieldText(std::string_view text) {
  std::string field(text);
  std::replace(field.begin(), field.end(), '\t', ' ');
  return field;
}

}  // namespace

std::string BanBook::PathBeside(const std::string& userListPath) {
  return (std::filesystem::path(userListPath).parent_path() / "VexB.lst")
      .string();
}

bool BanBook::Load(const std::string& path, const NoteSink& note,
                   std::string* failure) {
  InputFile file;
  if (!file.Open(path, kFileLimit)) {
    if (file.outcome() == InputFile::Outcome::kCannotOpen &&
        file.error() == ENOENT) {
      bans_.clear();  // no bans made yet
      nextDue_ = 0;
      return true;
    }
    if (failure)
      *failure = Format("%s: %s", path.c_str(), file.Problem().c_str());
    return false;
  }
  auto tell = [&](const std::string& message) {
    if (note) note(message);
  };
  std::vector<Ban> loaded;  // oldest first, as the file lists them
  file.ReadLines(
      kLongestLine, path, note, [&](int number, std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
          line.remove_suffix(1);
        }
        // A comment has no tab: a ban of a name that begins with ';' is a ban.
        if (line.empty() || (line.front() == ';' &&
                             line.find('\t') == std::string_view::npos)) {
          return true;
        }
        const std::vector<std::string_view> fields = Fields(line, 5);
        Ban ban;
        if (fields.size() != 5 || fields[0].empty() ||
            fields[0].size() > kLongestName ||
            !ParseSeconds(fields[1], &ban.until) ||
            !ParseSeconds(fields[2], &ban.bannedAt)) {
          tell(Format(
              "Skipped %s line %d: not a ban (name, until, banned at, by "
              "and reason, apart by tabs).",
              path.c_str(), number));
          return true;
        }
        ban.name = fields[0];
        ban.requester = fields[3];
        ban.reason = fields[4];
        loaded.push_back(std::move(ban));
        return true;
      });
  if (file.outcome() != InputFile::Outcome::kRead) {
    if (failure)
      *failure = Format("%s: %s", path.c_str(), file.Problem().c_str());
    return false;
  }
  bans_.clear();
  for (Ban& ban : loaded) Add(std::move(ban));
  FindNextDue();
  return true;
}

int BanBook::Save(const std::string& path, std::string* failure,
                  std::string* reason) const {
  std::string contents =
      "; Bans made by command, oldest first: name, until, banned at (wall\r\n"
      "; clock seconds, until 0 for none), by whom and why, apart by tabs.\r\n";
  for (auto it = bans_.rbegin(); it != bans_.rend(); ++it) {
    contents += Format("%s\t%lld\t%lld\t%s\t%s\r\n", it->name.c_str(),
                       static_cast<long long>(it->until),
                       static_cast<long long>(it->bannedAt),
                       it->requester.c_str(), it->reason.c_str());
  }
  return ReplaceFileContents(path, contents, false, failure, reason);
}

std::string BanBook::Add(Ban ban) {
  ban.name = FieldText(ban.name);
  ban.requester = FieldText(ban.requester);
  ban.reason = FieldText(ban.reason);
  Remove(ban.name);
  bans_.insert(bans_.begin(), std::move(ban));
  std::string dropped;
  if (bans_.size() > kMostBans) {
    // The oldest without a time; else the oldest.
    auto victim = std::find_if(bans_.rbegin(), bans_.rend(),
                               [](const Ban& b) { return b.until == 0; });
    if (victim == bans_.rend()) victim = bans_.rbegin();
    dropped = victim->name;
    bans_.erase(std::next(victim).base());
  }
  FindNextDue();
  return dropped;
}

bool BanBook::Remove(std::string_view name) {
  const auto found = std::find_if(
      bans_.begin(), bans_.end(),
      [&](const Ban& ban) { return EqualFoldingAscii(ban.name, name); });
  if (found == bans_.end()) return false;
  bans_.erase(found);
  FindNextDue();
  return true;
}

void BanBook::FindNextDue() {
  nextDue_ = 0;
  for (const Ban& ban : bans_) {
    if (ban.until != 0 && (nextDue_ == 0 || ban.until < nextDue_)) {
      nextDue_ = ban.until;
    }
  }
}

const BanBook::Ban* BanBook::Find(std::string_view name) const {
  for (const Ban& ban : bans_) {
    if (EqualFoldingAscii(ban.name, name)) return &ban;
  }
  return nullptr;
}

std::vector<std::string> BanBook::Due(int64_t now) const {
  std::vector<const Ban*> due;
  for (const Ban& ban : bans_) {
    if (ban.until != 0 && ban.until <= now) due.push_back(&ban);
  }
  std::stable_sort(due.begin(), due.end(), [](const Ban* a, const Ban* b) {
    return a->until < b->until;
  });
  std::vector<std::string> names;
  for (const Ban* ban : due) names.push_back(ban->name);
  return names;
}

}  // namespace vex
