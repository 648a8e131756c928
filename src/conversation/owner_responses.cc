/*
 * Turns a file of "pattern = reply" lines into a table and picks the answer to a line of talk.
 * Load parses into a local list and installs it only once the read has succeeded; Index then
 * rebuilds the lookup lists, which hold positions in responses_, so a change to responses_ must be
 * followed by Index. Find narrows the table to candidates and lets WildcardMatch decide. The
 * pointer it returns points into responses_ and does not outlive the next Load or Clear.
 */
#include "conversation/owner_responses.h"

#include <algorithm>
#include <unordered_set>

#include "core/format.h"
#include "core/line_pieces.h"
#include "core/text.h"
#include "core/wildcard_match.h"

namespace vex {

namespace {

// A line longer than this is no response: pattern, '=' and reply fit in
// far less.
constexpr size_t kLongestLine = 511;

bool IsWildcard(char c) { return c == '*' || c == '?' || c == '%' || c == '~'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The first '=' that no backslash quotes: a pattern may hold "\=".
size_t SeparatorOf(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      // Steps over the quoted byte: for "a\=b = c" the '=' at 2 is passed and 5 is returned. The
      // backslash stays in the pattern.
      ++i;
    } else if (line[i] == '=') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Splits the pattern at unquoted wildcards and keeps the longest run, the earlier one on a tie. A
// quoted wildcard counts as a literal: "*hello?wor\*ld*" has the runs "hello" and "wor*ld" and
// gives "wor*ld".
std::string LongestStretch(std::string_view pattern) {
  std::string longest;
  std::string run;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (IsWildcard(c)) {
      if (run.size() > longest.size()) longest = run;
      run.clear();
      continue;
    }
    if (c == '\\' && i + 1 < pattern.size()) c = pattern[++i];
    run += FoldAscii(c);
  }
  // The last run has no wildcard after it to close it, so it is compared here.
  return run.size() > longest.size() ? run : longest;
}

// Packs three bytes into one key, "abc" into 0x616263. The caller must have three bytes to give.
// Without the unsigned casts a byte from 0x80 up could sign-extend and spoil the higher bits.
uint32_t Trigram(const char* bytes) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
         static_cast<unsigned char>(bytes[2]);
}

// Why `line`, trimmed, is no "pattern = reply" line; null when it is one,
// and then `response` holds its pattern and reply.
const char* ReadResponse(std::string_view line,
                         OwnerResponses::Response* response) {
  const size_t separator = SeparatorOf(line);
  if (separator == std::string_view::npos) {
    return "no '=' between a pattern and a reply";
  }
  const std::string_view pattern = Trimmed(line.substr(0, separator));
  const std::string_view reply = Trimmed(line.substr(separator + 1));
  if (pattern.empty()) return "no pattern before '='";
  if (reply.empty()) return "no reply after '='";
  if (pattern.size() > OwnerResponses::kLongestPattern) {
    return "the pattern is longer than 127 characters";
  }
  if (reply.size() > OwnerResponses::kLongestReply) {
    return "the reply is longer than 255 characters";
  }
  // A CR inside a reply would end the line on the wire: one answer would
  // become two lines, the second a server command, perhaps.
  if (line.find('\r') != std::string_view::npos) {
    return "it holds a carriage return inside";
  }
  response->pattern = pattern;
  response->reply = reply;
  return nullptr;
}

}  // namespace

bool OwnerResponses::Load(const std::string& path, const NoteSink& note,
                          std::string* failure) {
  InputFile file;
  if (!file.Open(path, kFileLimit)) {
    if (failure)
      *failure = Format("%s: %s", path.c_str(), file.Problem().c_str());
    return false;
  }
  auto tell = [&](const std::string& message) {
    if (note) note(message);
  };
  std::vector<Response> loaded;
  file.ReadLines(
      kLongestLine, path, note, [&](int number, std::string_view text) {
        const std::string_view line = Trimmed(text);
        if (line.empty() || line.front() == ';') return true;
        // Tested before parsing, so the next line that is neither blank nor a comment ends the
        // loading, even if it is malformed.
        if (loaded.size() == kMostResponses) {
          tell(
              Format("Skipped %s from line %d on: at most %zu responses are "
                     "read.",
                     path.c_str(), number, kMostResponses));
          return false;
        }
        Response response;
        if (const char* problem = ReadResponse(line, &response)) {
          tell(
              Format("Skipped %s line %d: %s.", path.c_str(), number, problem));
        } else {
          response.line = number;
          loaded.push_back(std::move(response));
        }
        return true;
      });
  if (file.outcome() != InputFile::Outcome::kRead) {
    if (failure)
      *failure = Format("%s: %s", path.c_str(), file.Problem().c_str());
    return false;
  }
  responses_ = std::move(loaded);
  Index();
  return true;
}

void OwnerResponses::Clear() {
  responses_.clear();
  Index();
}

void OwnerResponses::Index() {
  filters_.clear();
  byTrigram_.clear();
  unfiltered_.clear();
  for (uint32_t i = 0; i < responses_.size(); ++i) {
    // Keeps filters_[i] in step with responses_[i]; Find uses one index for both.
    filters_.push_back(Filter{LongestStretch(responses_[i].pattern)});
    const std::string& stretch = filters_.back().stretch;
    // Trigram reads three bytes, so a stretch such as "hi" cannot be keyed.
    if (stretch.size() < 3) {
      unfiltered_.push_back(i);
    } else {
      byTrigram_[Trigram(stretch.data())].push_back(i);
    }
  }
}

const OwnerResponses::Response* OwnerResponses::Find(
    std::string_view text) const {
  if (responses_.empty()) return nullptr;
  std::string folded(text);
  for (char& c : folded) c = FoldAscii(c);
  // Each response lies in one list, so a list is taken once at most and
  // the candidates are never more than the responses.
  std::vector<uint32_t> candidates = unfiltered_;
  std::unordered_set<uint32_t> taken;
  // Written as a sum because size() - 3 would wrap round for a text shorter than three bytes.
  for (size_t i = 0; i + 3 <= folded.size(); ++i) {
    const uint32_t key = Trigram(folded.data() + i);
    const auto list = byTrigram_.find(key);
    // "hahaha" holds "hah" twice; taking its list again would spend tries on duplicates.
    if (list == byTrigram_.end() || !taken.insert(key).second) continue;
    candidates.insert(candidates.end(), list->second.begin(),
                      list->second.end());
  }
  // The lists were joined in the text's order; sorting the positions restores file order, so the
  // earliest line wins.
  std::sort(candidates.begin(), candidates.end());
  const std::string whole(text);  // the matcher reads up to a NUL
  size_t tried = 0;
  for (uint32_t i : candidates) {
    // The key covered only three bytes, so the whole stretch is checked here. An empty stretch is
    // found in any text.
    if (folded.find(filters_[i].stretch) == std::string::npos) continue;
    // Only candidates that passed the stretch test count. The 257th ends the search with null,
    // even if a later pattern would match.
    if (tried++ == kMostTried) break;
    if (WildcardMatch(responses_[i].pattern.c_str(), whole.c_str()) != 0) {
      return &responses_[i];
    }
  }
  return nullptr;
}

std::string OwnerResponses::ReplyFor(const Response& response,
                                     std::string_view speaker) {
  std::string reply;
  const std::string& text = response.reply;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' before anything else, or at the end, is copied as it is: "%n: 5%" for Ann gives "Ann:
    // 5%". The inserted name is not scanned again.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'n') {
      reply += speaker;
      ++i;
    } else {
      reply += text[i];
    }
  }
  return reply;
}

}  // namespace vex
