#ifndef VEX_CONVERSATION_OWNER_RESPONSES_H_
#define VEX_CONVERSATION_OWNER_RESPONSES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/input_file.h"

namespace vex {

// The owner's own answers: the lines of the `responses` file, each a
// pattern of the responders' wildcard syntax, '=', and a reply ("what is
// vex* = %n: a channel bot"). It finds the first line, in file order, whose
// pattern matches a line of talk, and makes its reply for a speaker. It
// holds what the file held when last loaded and changes only by Load.
//
// The cost of a line of talk is bounded whatever the file holds: a pattern
// is tried only when the text holds its longest literal stretch, found
// through an index of the stretches' first three bytes, and at most
// kMostTried patterns are tried for one text.
class OwnerResponses {
 public:
  struct Response {
    std::string pattern;
    std::string reply;
    int line = 0;  // in the file, from 1
  };

  // The file's limits: more lines than these are not read (and said so).
  static constexpr size_t kMostResponses = 10'000;
  static constexpr size_t kFileLimit = size_t{4} << 20;
  // The longest pattern and reply a line may give; longer lines are
  // skipped, as a reply must fit one line of output.
  static constexpr size_t kLongestPattern = 127;
  static constexpr size_t kLongestReply = 255;
  // Patterns tried on one text, at most.
  static constexpr size_t kMostTried = 256;

  // Replaces what is held with the file's lines; every line skipped is told
  // to `note` with its number. False, with what is held unchanged and the
  // reason in `failure`, when the file cannot be read.
  bool Load(const std::string& path, const NoteSink& note,
            std::string* failure);
  void Clear();

  // The first response whose pattern matches `text` (as the responders
  // match: WildcardMatch, letters without regard to case), or null.
  const Response* Find(std::string_view text) const;
  // The reply of `response` for `speaker`: each "%n" becomes his name.
  static std::string ReplyFor(const Response& response,
                              std::string_view speaker);

  size_t size() const { return responses_.size(); }
  bool empty() const { return responses_.empty(); }
  const std::vector<Response>& responses() const { return responses_; }

 private:
  // What a text must hold for a pattern to match it: its longest run of
  // literal bytes, A-Z folded (empty when it has none).
  struct Filter {
    std::string stretch;
  };

  void Index();

  std::vector<Response> responses_;
  std::vector<Filter> filters_;
  // The responses whose stretch begins with these three folded bytes, in
  // file order; and those with a stretch shorter than three bytes, which
  // every text must be tried against.
  std::unordered_map<uint32_t, std::vector<uint32_t>> byTrigram_;
  std::vector<uint32_t> unfiltered_;
};

}  // namespace vex

#endif  // VEX_CONVERSATION_OWNER_RESPONSES_H_
