// The pattern set's automaton: how it is made, and how a text is read
// through it.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversation/pattern_set.h"
#include "core/text.h"

namespace vex {

template <bool kMayHaveCapitals>
void ScannedText::Read() {
  const PatternSet& set = *set_;
  const auto* const t = reinterpret_cast<const unsigned char*>(text_);
  const uint8_t* const classOf = set.classOf_.data();
  const uint16_t* const next = set.next_.data();
  const uint32_t firstOutput = set.firstOutput_;
  Mask found{};
  unsigned row = 0;
  unsigned capitals = 0;
  size_t at = 0;
  for (unsigned c = t[0]; c != '\0'; c = t[++at]) {
    if constexpr (kMayHaveCapitals) capitals |= c - 'A' < 26u;
    row = next[row + classOf[c]];
    if (row >= firstOutput) {
      const size_t state = (row - firstOutput) >> set.strideShift_;
      const uint32_t last = set.outputBegin_[state + 1];
      for (uint32_t k = set.outputBegin_[state]; k < last; ++k) {
        const unsigned id = set.outputs_[k];
        found[id / 64] |= uint64_t{1} << (id % 64);
        lastEnd_[id] = static_cast<uint32_t>(at);
      }
    }
  }
  length_ = at;
  hasCapitals_ = capitals != 0;
  found_ = found;
  Mask candidates = set.always_;
  for (size_t w = 0; w < kMaskWords; ++w) {
    for (uint64_t bits = found[w]; bits != 0; bits &= bits - 1) {
      const Mask& keyed =
          set.keyed_[w * 64 + static_cast<size_t>(std::countr_zero(bits))];
      for (size_t v = 0; v < kMaskWords; ++v) candidates[v] |= keyed[v];
    }
  }
  candidates_ = candidates;
}

ScannedText::ScannedText(const char* text, const PatternSet& set, Case letters)
    : text_(text), set_(&set) {
  if (text == nullptr) return;
  if (letters == Case::kFolded) {
    Read<false>();
  } else {
    Read<true>();
  }
}

const char* ScannedText::FoldedCopy() const {
  if (!foldedYet_) {
    foldedYet_ = true;
    if (length_ >= kFoldedCapacity) {
      foldedText_ = nullptr;
    } else {
      for (size_t i = 0; i <= length_; ++i) folded_[i] = FoldAscii(text_[i]);
      foldedText_ = folded_;
    }
  }
  return foldedText_;
}

void PatternSet::MakeAutomaton(const std::vector<std::string>& strings) {
  // Class 0 for the bytes of no string, then one for each byte of a string
  // (which is folded), A-Z with a-z.
  size_t classes = 1;
  for (const std::string& string : strings) {
    for (char c : string) {
      uint8_t& byteClass = classOf_[static_cast<unsigned char>(c)];
      if (byteClass == 0) byteClass = static_cast<uint8_t>(classes++);
    }
  }
  for (int c = 'A'; c <= 'Z'; ++c) classOf_[c] = classOf_[c - 'A' + 'a'];
  const size_t stride = std::bit_ceil(classes);
  strideShift_ = static_cast<unsigned>(std::countr_zero(stride));

  // The trie of the strings, the strings ending at each state, then the
  // moves of the automaton state by state, nearest to the root first: a
  // byte that no string goes on with leads where it leads from the longest
  // string end that is also a string beginning.
  std::vector<int32_t> child(stride, -1);
  std::vector<std::vector<uint8_t>> ends(1);
  for (size_t id = 0; id < strings.size(); ++id) {
    size_t state = 0;
    for (char c : strings[id]) {
      const size_t cell =
          state * stride + classOf_[static_cast<unsigned char>(c)];
      if (child[cell] < 0) {
        child[cell] = static_cast<int32_t>(ends.size());
        ends.emplace_back();
        child.resize(ends.size() * stride, -1);
      }
      state = static_cast<size_t>(child[cell]);
    }
    ends[state].push_back(static_cast<uint8_t>(id));
  }
  const size_t states = ends.size();
  std::vector<size_t> fail(states, 0);
  std::vector<size_t> move(states * stride, 0);
  std::vector<size_t> order = {0};
  for (size_t q = 0; q < order.size(); ++q) {
    const size_t u = order[q];
    for (size_t c = 0; c < stride; ++c) {
      const int32_t v = child[u * stride + c];
      const size_t fallback = u == 0 ? 0 : move[fail[u] * stride + c];
      if (v < 0) {
        move[u * stride + c] = fallback;
        continue;
      }
      const auto w = static_cast<size_t>(v);
      fail[w] = fallback;
      ends[w].insert(ends[w].end(), ends[fallback].begin(),
                     ends[fallback].end());
      move[u * stride + c] = w;
      order.push_back(w);
    }
  }
  // The states that end strings last, so that one comparison tells them.
  std::vector<size_t> renumbered(states);
  std::vector<size_t> byNumber;
  for (bool withEnds : {false, true}) {
    for (size_t u : order) {
      if (ends[u].empty() == withEnds) continue;
      renumbered[u] = byNumber.size();
      byNumber.push_back(u);
    }
  }
  next_.resize(states * stride);
  for (size_t u = 0; u < states; ++u) {
    for (size_t c = 0; c < stride; ++c) {
      next_[renumbered[u] * stride + c] =
          static_cast<uint16_t>(renumbered[move[u * stride + c]] * stride);
    }
  }
  size_t plain = 0;
  while (plain < states && ends[byNumber[plain]].empty()) ++plain;
  firstOutput_ =
      plain < states ? static_cast<uint32_t>(plain * stride) : UINT32_MAX;
  for (size_t n = plain; n < states; ++n) {
    outputBegin_.push_back(static_cast<uint32_t>(outputs_.size()));
    const auto& ids = ends[byNumber[n]];
    outputs_.insert(outputs_.end(), ids.begin(), ids.end());
  }
  outputBegin_.push_back(static_cast<uint32_t>(outputs_.size()));
}

}  // namespace vex
