/*
 * Splits, compares, checks and cleans text one byte at a time, with ASCII rules that do not depend
 * on the locale. Trim, SplitWord and NextContentLine return views into the caller's buffer, which
 * must outlive them, while Lower, Sanitize and Escaped build new strings.
 */
#include "text.h"

#include "format.h"

namespace sandbox {

namespace {

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerChar(c);
  return result;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool NextContentLine(std::string_view* text, int* line_number,
                     std::string_view* line) {
  while (!text->empty()) {
    // Counting comes before the skip below, so blank and comment lines count too. A caller that
    // starts at 0 gets 1 for the first line.
    ++*line_number;
    // A last line without a newline gives npos: substr then takes the whole rest, and the text
    // becomes empty, which ends the loop next time.
    const size_t end = text->find('\n');
    std::string_view next = text->substr(0, end);
    *text = end == std::string_view::npos ? std::string_view()
                                          : text->substr(end + 1);
    if (!next.empty() && next.back() == '\r') next.remove_suffix(1);
    next = Trim(next);
    // Only a '#' that starts the trimmed line makes a comment; a later one stays in the content.
    if (next.empty() || next.front() == '#') continue;
    *line = next;
    return true;
  }
  return false;
}

std::string_view SplitWord(std::string_view text, std::string_view* rest) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  std::string_view word = text.substr(0, end);
  if (rest != nullptr) {
    std::string_view after = text.substr(end);
    while (!after.empty() && IsBlank(after.front())) after.remove_prefix(1);
    *rest = after;
  }
  return word;
}

bool IsValidName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (char c : name) {
    // Bytes from 0x80 up fail either way: as negative values where char is signed, as values above
    // '~' where it is not.
    if (c <= ' ' || c > '~' || c == '"' || c == '#') return false;
  }
  return true;
}

bool IsValidChannelName(std::string_view name) {
  if (name.empty() || name.size() > kMaxChannelNameLength) return false;
  // " Main" trims from 5 bytes to 4 and is refused. Unlike user names, channel names may hold
  // bytes from 0x80 up.
  if (Trim(name).size() != name.size()) return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '"') return false;
  }
  return true;
}

std::string Sanitize(std::string_view line) {
  std::string result;
  result.reserve(line.size());
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      result += ' ';
    } else if (byte >= 0x20 && byte != 0x7f) {
      result += c;
    }
  }
  return result;
}

std::string Escaped(std::string_view bytes) {
  std::string result;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Doubling the backslash keeps a typed \x0a distinct from a real newline, which is written as
    // \x0a.
    if (c == '\\') {
      result += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      result += c;
    } else {
      result += Format("\\x%02x", byte);
    }
  }
  return result;
}

}  // namespace sandbox
