#include "users/pattern_intersection.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/wildcard_match.h"

// The names a pattern matches are those of a small automaton read from the
// pattern, one step per element:
//   a literal      its byte, A-Z folded (a blank too, when not after a '~')
//   '?'            any byte
//   '~' run of k   k or more blanks, and then no blank: the matcher takes in
//                  every blank at that place, so the next step never starts
//                  on one
//   '%' run        any run of non-blanks
//   '*' run        anything ('*' and '%' runs that the matcher merges into a
//                  '*' are one such step)
//   '\' at the end nothing at all
// The matcher's backtracking is greedy, yet it finds every way through such
// an automaton as long as no stretch between two '*' holds two '%' runs:
//  - literal, '?' and '~' steps each go one way only, so an attempt from a
//    given place is decided by the one '%' of its stretch, which the matcher
//    retries over every length it may take;
//  - a stretch that reaches the next '*' ends soonest when reached by the
//    first attempt that reaches it (later starts and longer '%' runs only
//    end later), and what follows a '*' only gets easier the sooner it
//    starts, so the matcher never needs to go back behind a '*';
//  - when an attempt runs out of text, later starts and longer '%' runs end
//    later still, so giving up there, as the matcher does, loses nothing.
// With two '%' runs between the same '*' (or the ends), the matcher retries
// only the last one it met and so misses names such as "axbxa bc" for
// "%a?b%c", which the automaton accepts. There the answer errs towards true:
// a refused command is better than a master shitlisted.
//
// Two patterns share a name when the product of their automata reaches a
// pair of accepting states; a breadth-first search finds a shortest such
// name, which is then checked with the matcher itself. The steps of each
// automaton are sets of bytes of four kinds (all, non-blanks, one byte,
// none), so the search never walks an alphabet: two automata of 127-byte
// patterns have at most about 255 states each.

namespace vex {

namespace {

using Byte = unsigned char;

constexpr Byte kBlank = ' ';
// The byte a witness takes where any non-blank will do.
constexpr Byte kSomeByte = 'x';

Byte Fold(Byte c) {
  return static_cast<Byte>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// The bytes that one step takes.
struct ByteSet {
  enum Kind : uint8_t { kNone, kAll, kNonBlank, kOne };
  Kind kind = kNone;
  Byte byte = 0;  // kOne: the folded byte (a blank stays a blank)

  bool Empty() const { return kind == kNone; }
  Byte Sample() const { return kind == kOne ? byte : kSomeByte; }
};

ByteSet Intersect(ByteSet x, ByteSet y) {
  if (x.kind == ByteSet::kNone || y.kind == ByteSet::kAll) return x;
  if (y.kind == ByteSet::kNone || x.kind == ByteSet::kAll) return y;
  if (x.kind == ByteSet::kNonBlank && y.kind == ByteSet::kNonBlank) return x;
  if (x.kind == ByteSet::kOne && y.kind == ByteSet::kOne) {
    return x.byte == y.byte ? x : ByteSet{};
  }
  const ByteSet one = x.kind == ByteSet::kOne ? x : y;
  return one.byte == kBlank ? ByteSet{} : one;
}

struct Element {
  enum Kind : uint8_t {
    kLiteral,
    kAnyOne,
    kBlanks,
    kNonBlanks,
    kAnything,
    kNothing
  };
  Kind kind;
  Byte byte = 0;   // kLiteral, folded
  int blanks = 0;  // kBlanks: the fewest blanks
};

// The elements of `pattern`, read as the matcher reads it: up to a NUL.
std::vector<Element> ParsePattern(std::string_view pattern) {
  std::vector<Element> elements;
  size_t end = pattern.find('\0');
  if (end == std::string_view::npos) end = pattern.size();
  auto at = [&](size_t i) -> Byte {
    return i < end ? static_cast<Byte>(pattern[i]) : Byte{0};
  };
  size_t i = 0;
  while (i < end) {
    const Byte c = at(i);
    if (c == '~') {
      int run = 0;
      while (at(i) == '~' || at(i) == kBlank) {
        ++i;
        ++run;
      }
      elements.push_back({Element::kBlanks, 0, run});
    } else if (c == '?') {
      ++i;
      elements.push_back({Element::kAnyOne});
    } else if (c == '*' || c == '%') {
      while (at(i) == '%') ++i;
      if (c == '%' && at(i) != '*') {
        elements.push_back({Element::kNonBlanks});
        continue;
      }
      while (at(i) == '*' || at(i) == '%') ++i;
      elements.push_back({Element::kAnything});
    } else if (c == '\\') {
      if (i + 1 >= end) {
        elements.push_back({Element::kNothing});
        break;
      }
      elements.push_back({Element::kLiteral, Fold(at(i + 1))});
      i += 2;
    } else {
      elements.push_back({Element::kLiteral, Fold(c)});
      ++i;
    }
  }
  return elements;
}

// The automaton of one pattern. A state is a place between elements, or a
// count of blanks taken inside a '~' run; each state lists the steps that
// take one byte, after every step that takes none, and whether the pattern
// may end there.
class PatternAutomaton {
 public:
  struct Move {
    ByteSet bytes;
    int32_t to;
  };

  explicit PatternAutomaton(const std::vector<Element>& elements)
      : elements_(elements) {
    for (const Element& element : elements_) {
      first_.push_back(stateCount_);
      stateCount_ += element.kind == Element::kBlanks ? element.blanks + 1 : 1;
    }
    first_.push_back(stateCount_++);  // the end
    accepting_.resize(stateCount_, false);
    for (size_t element = 0; element < first_.size(); ++element) {
      const int32_t last =
          element + 1 < first_.size() ? first_[element + 1] : stateCount_;
      for (int32_t state = first_[element]; state < last; ++state) {
        movesFrom_.push_back(static_cast<int32_t>(moves_.size()));
        AddStepsOf(state, element);
      }
    }
    movesFrom_.push_back(static_cast<int32_t>(moves_.size()));
    // The same steps by the state they end in.
    intoFrom_.assign(stateCount_ + 1, 0);
    for (const Move& move : moves_) ++intoFrom_[move.to + 1];
    for (int32_t state = 0; state < stateCount_; ++state) {
      intoFrom_[state + 1] += intoFrom_[state];
    }
    into_.resize(moves_.size());
    std::vector<int32_t> filled(intoFrom_.begin(), intoFrom_.end() - 1);
    for (int32_t from = 0; from < stateCount_; ++from) {
      for (const Move* m = MovesBegin(from); m != MovesEnd(from); ++m) {
        into_[filled[m->to]++] = {from, m->bytes};
      }
    }
  }

  int32_t StateCount() const { return stateCount_; }
  bool Accepting(int32_t state) const { return accepting_[state]; }
  const Move* MovesBegin(int32_t state) const {
    return moves_.data() + movesFrom_[state];
  }
  const Move* MovesEnd(int32_t state) const {
    return moves_.data() + movesFrom_[state + 1];
  }
  // The steps that end in `state`, as (state it starts from, bytes).
  const std::pair<int32_t, ByteSet>* IntoBegin(int32_t state) const {
    return into_.data() + intoFrom_[state];
  }
  const std::pair<int32_t, ByteSet>* IntoEnd(int32_t state) const {
    return into_.data() + intoFrom_[state + 1];
  }

 private:
  void AddStepsOf(int32_t state, size_t element) {
    const int32_t taken = state - first_[element];
    if (taken == 0) {
      AddStepsAt(state, element, /*needNonBlank=*/false);
      return;
    }
    // Inside a '~' run, `taken` blanks in.
    const int32_t fewest = elements_[element].blanks;
    const ByteSet blank{ByteSet::kOne, kBlank};
    if (taken < fewest) {
      moves_.push_back({blank, state + 1});
    } else {
      moves_.push_back({blank, state});
      AddStepsAt(state, element + 1, /*needNonBlank=*/true);
    }
  }

  // The steps from the place before `element`, reached without taking a
  // byte; `needNonBlank` when a '~' run just ended there.
  void AddStepsAt(int32_t state, size_t element, bool needNonBlank) {
    if (element == elements_.size()) {
      accepting_[state] = true;
      return;
    }
    const ByteSet any{needNonBlank ? ByteSet::kNonBlank : ByteSet::kAll};
    const int32_t here = first_[element];
    const int32_t next = first_[element + 1];
    const Element& e = elements_[element];
    switch (e.kind) {
      case Element::kLiteral:
        AddMove(Intersect(any, {ByteSet::kOne, e.byte}), next);
        break;
      case Element::kAnyOne:
        AddMove(any, next);
        break;
      case Element::kBlanks:
        if (!needNonBlank) AddMove({ByteSet::kOne, kBlank}, here + 1);
        break;
      case Element::kNonBlanks:
        AddMove({ByteSet::kNonBlank}, here);
        AddStepsAt(state, element + 1, needNonBlank);
        break;
      case Element::kAnything:
        AddMove(any, here);
        AddStepsAt(state, element + 1, needNonBlank);
        break;
      case Element::kNothing:
        break;
    }
  }

  void AddMove(ByteSet bytes, int32_t to) {
    if (!bytes.Empty()) moves_.push_back({bytes, to});
  }

  const std::vector<Element>& elements_;
  std::vector<int32_t> first_;  // the first state of each element, the end
  int32_t stateCount_ = 0;
  std::vector<Move> moves_;
  std::vector<int32_t> movesFrom_;
  std::vector<std::pair<int32_t, ByteSet>> into_;
  std::vector<int32_t> intoFrom_;
  std::vector<bool> accepting_;
};

// A shortest name of 1 to `longest` bytes that both automata accept, or
// false. Breadth first over pairs of states, each pair marked with the
// length of the shortest name that reaches it; the name is then read
// backwards through pairs of one length less. Nothing but the marks grows
// with the patterns, so the search allocates little (a calling pattern is
// at most 127 bytes: some 16,000 pairs at most are reached).
bool FindSharedName(const PatternAutomaton& a, const PatternAutomaton& b,
                    size_t longest, std::string* name) {
  static_assert(kMaxNameLength < 256, "lengths are kept in bytes");
  const size_t statesB = static_cast<size_t>(b.StateCount());
  std::vector<uint8_t> lengthAt(static_cast<size_t>(a.StateCount()) * statesB,
                                0);
  std::vector<uint32_t> level;
  std::vector<uint32_t> nextLevel;
  uint32_t found = 0;
  bool accepted = false;

  // The start pair keeps no mark: the empty name matches nothing, yet the
  // start may be reached again after a byte.
  auto expand = [&](int32_t fromA, int32_t fromB, uint8_t length) {
    for (const auto* x = a.MovesBegin(fromA); x != a.MovesEnd(fromA); ++x) {
      for (const auto* y = b.MovesBegin(fromB); y != b.MovesEnd(fromB); ++y) {
        if (Intersect(x->bytes, y->bytes).Empty()) continue;
        const uint32_t pair =
            static_cast<uint32_t>(x->to) * static_cast<uint32_t>(statesB) +
            static_cast<uint32_t>(y->to);
        if (lengthAt[pair] != 0) continue;
        lengthAt[pair] = length;
        nextLevel.push_back(pair);
        if (a.Accepting(x->to) && b.Accepting(y->to)) {
          found = pair;
          accepted = true;
          return;
        }
      }
    }
  };

  expand(0, 0, 1);
  for (size_t length = 2; !accepted && length <= longest; ++length) {
    level.swap(nextLevel);
    nextLevel.clear();
    if (level.empty()) break;
    for (size_t i = 0; i < level.size() && !accepted; ++i) {
      expand(static_cast<int32_t>(level[i] / statesB),
             static_cast<int32_t>(level[i] % statesB),
             static_cast<uint8_t>(length));
    }
  }
  if (!accepted) return false;

  // Back from the accepting pair: each byte is one that a pair one shorter
  // (or the start, for the first byte) takes to the pair after it.
  const size_t length = lengthAt[found];
  name->assign(length, '\0');
  int32_t toA = static_cast<int32_t>(found / statesB);
  int32_t toB = static_cast<int32_t>(found % statesB);
  for (size_t at = length; at-- > 0;) {
    bool stepped = false;
    for (const auto* x = a.IntoBegin(toA); x != a.IntoEnd(toA); ++x) {
      for (const auto* y = b.IntoBegin(toB); y != b.IntoEnd(toB); ++y) {
        const auto [fromA, bytesA] = *x;
        const auto [fromB, bytesB] = *y;
        const uint32_t pair =
            static_cast<uint32_t>(fromA) * static_cast<uint32_t>(statesB) +
            static_cast<uint32_t>(fromB);
        const bool fromStart = fromA == 0 && fromB == 0;
        if (at == 0 ? !fromStart : lengthAt[pair] != at) continue;
        const ByteSet both = Intersect(bytesA, bytesB);
        if (both.Empty()) continue;
        (*name)[at] = static_cast<char>(both.Sample());
        toA = fromA;
        toB = fromB;
        stepped = true;
        break;
      }
      if (stepped) break;
    }
  }
  return true;
}

}  // namespace

bool PatternsMayShareName(std::string_view a, std::string_view b,
                          std::string* witness) {
  const std::vector<Element> elementsA = ParsePattern(a);
  const std::vector<Element> elementsB = ParsePattern(b);
  if (witness != nullptr) witness->clear();
  // An empty pattern matches nothing: its automaton accepts only the empty
  // name, which the search never returns.
  const PatternAutomaton automatonA(elementsA);
  const PatternAutomaton automatonB(elementsB);
  std::string name;
  if (!FindSharedName(automatonA, automatonB, kMaxNameLength, &name)) {
    return false;
  }
  if (witness != nullptr &&
      WildcardMatchWhole(std::string(a).c_str(), name.c_str()) != 0 &&
      WildcardMatchWhole(std::string(b).c_str(), name.c_str()) != 0) {
    *witness = std::move(name);
  }
  return true;
}

}  // namespace vex
