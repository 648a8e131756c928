#ifndef VEX_CONVERSATION_TEXT_FUNCTIONS_H_
#define VEX_CONVERSATION_TEXT_FUNCTIONS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vex {

// The small text functions that the addressed-to-me test and the responders
// share. All but TrimmedTalk take NUL-terminated byte strings, and none
// changes them. A name character is an ASCII letter or digit or one of ' - _;
// bytes of 0x80 and above belong to no class.

bool IsNameCharacter(char c);

// 1 when equal as wholes with A-Z equal to a-z, else 0.
int NamesEqual(const char* a, const char* b);
// 1 when `text` begins with `prefix`, case counting; 1 for an empty prefix.
int HasPrefix(const char* text, const char* prefix);
// The first occurrence of `needle` in `text`, case counting; null when
// absent or when the needle is empty.
const char* FindText(const char* text, const char* needle);
// The first name-like word, at most 127 characters; empty when none. A null
// text gives an empty word.
std::string FirstNameWord(const char* text);
// Where the second name-like word begins; null when there is none.
const char* TextAfterFirstWord(const char* text);
// The last name-like word, or empty.
std::string LastNameWord(const char* text);
// FirstNameWord and LastNameWord as views into `text` (or into a constant),
// valid as long as the text is; for callers that only compare them.
std::string_view FirstNameWordView(const char* text);
std::string_view LastNameWordView(const char* text);
// A copy with A-Z turned into a-z, at most 255 characters.
std::string LowerCopy(const char* text);
// Whether `text`, up to its NUL, holds `folded` with A-Z folded to a-z,
// where `folded` has no A-Z and no NUL; true for an empty `folded`.
bool ContainsFolded(const char* text, std::string_view folded);

// White space and the punctuation that people put around a line of talk.
inline constexpr std::array<bool, 256> kTalkTrimCharacters = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view(" \t\n\v\f\r`'\".,:;!?")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();
inline bool IsTalkTrimCharacter(char c) {
  return kTalkTrimCharacters[static_cast<unsigned char>(c)];
}
// `text` without those at either end.
inline std::string_view TrimmedTalk(std::string_view text) {
  while (!text.empty() && IsTalkTrimCharacter(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsTalkTrimCharacter(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// ContainsFolded for one `folded` text and many others, made ready once.
class FoldedNeedle {
 public:
  // `folded` must have no A-Z.
  explicit FoldedNeedle(std::string folded = {});

  const std::string& folded() const { return folded_; }
  bool FoundIn(const char* text) const;

 private:
  std::string folded_;
  // The first character of `folded`, and its capital where it has one.
  std::string starts_;
};

}  // namespace vex

#endif  // VEX_CONVERSATION_TEXT_FUNCTIONS_H_
