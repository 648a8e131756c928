/*
 * Turns script text into a list of steps, checking the whole text before anything runs.
 * ParseScript goes line by line; ParseStep picks the kind from the first word and then calls
 * StepParser. Its methods share one remainder of the line: a call takes its part off the front and
 * stores it in the step, so the order of the calls is the order of the words. Complaints travel as
 * strings, empty meaning all is well, and the caller's list is replaced when no line has one.
 */
#include "script.h"

#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>

#include "channel_rules.h"
#include "format.h"
#include "text.h"

namespace sandbox {

namespace {

constexpr std::int64_t kDefaultWaitLoginMs = 30000;
constexpr std::int64_t kDefaultExpectMs = 10000;
constexpr std::int64_t kLongestMs = 3600 * 1000;

std::string Quote(std::string_view text) {
  return Format("'%.*s'", static_cast<int>(text.size()), text.data());
}

// Seconds as digits with an optional fraction ("2", "0.5").
bool ParseSeconds(std::string_view word, std::int64_t* ms) {
  // A digit has to come first, so ".5" and "-1" are refused, while "2." passes as 2 seconds.
  if (word.empty() || word.front() < '0' || word.front() > '9') return false;
  std::int64_t whole = 0;
  size_t i = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    whole = whole * 10 + (word[i] - '0');
    // Checked at each digit: `whole` is at most 3600 before the next multiplication, so a long run
    // of digits cannot overflow it.
    if (whole > kLongestMs / 1000) return false;
  }
  std::int64_t fraction_ms = 0;
  if (i < word.size() && word[i] == '.') {
    // Weights of the decimals in ms: 100, 10, 1, then 0. "1.2345" gives 1000 + 200 + 30 + 4 =
    // 1234; digits after the third add nothing.
    std::int64_t scale = 100;
    for (++i; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
      fraction_ms += (word[i] - '0') * scale;
      scale /= 10;
    }
  }
  if (i != word.size()) return false;
  *ms = whole * 1000 + fraction_ms;
  // "3600.5" passes the check on whole seconds and is refused here as 3600500. `*ms` has been
  // written by then, so it means nothing when the result is false.
  return *ms <= kLongestMs;
}

// The parts of one step line after its command word. Each returns an empty
// string or what is wrong.
class StepParser {
 public:
  // Keeps a view and a pointer: the line and the step must outlive the parser.
  StepParser(std::string_view rest, Step* step) : rest_(rest), step_(step) {}

  std::string Name(std::string* out, const char* role) {
    const std::string_view word = SplitWord(rest_, &rest_);
    if (word.empty()) return Format("missing %s", role);
    if (!IsValidName(word)) {
      return Format("%s is not a valid %s", Quote(word).c_str(), role);
    }
    *out = std::string(word);
    return std::string();
  }

  // Takes all that is left, spaces included, so it has to be the last check of a step and needs no
  // End after it.
  std::string Text(const char* role) {
    if (rest_.empty()) return Format("missing %s", role);
    step_->text = std::string(rest_);
    rest_ = std::string_view();
    return std::string();
  }

  // Channel names may hold spaces, so the whole remainder is the name. When it is optional and
  // missing, `text` stays empty and the runner puts in its current channel.
  std::string Channel(bool optional) {
    if (rest_.empty()) {
      return optional ? std::string() : std::string("missing channel name");
    }
    if (!IsValidChannelName(rest_)) {
      return Format("%s is not a valid channel name", Quote(rest_).c_str());
    }
    step_->text = std::string(rest_);
    rest_ = std::string_view();
    return std::string();
  }

  std::string Expected() {
    if (rest_.empty()) return "missing text to expect";
    if (rest_.front() == '"') {
      // Searching from the end lets the text hold quotes: in `"say "hi"" 5` the last quote is at
      // 9, the text is `say "hi"`, and `5` is left for Seconds. Position 0 means the opening quote
      // is the only one.
      const size_t close = rest_.rfind('"');
      if (close == 0) return "missing closing double quote";
      step_->text = std::string(rest_.substr(1, close - 1));
      rest_ = Trim(rest_.substr(close + 1));
    } else {
      step_->text = std::string(SplitWord(rest_, &rest_));
    }
    // `""` gets here. An empty text would be found in any line, so the step would test nothing
    // about its content.
    if (step_->text.empty()) return "empty text to expect";
    return std::string();
  }

  std::string Seconds(bool optional, std::int64_t fallback_ms) {
    const std::string_view word = SplitWord(rest_, &rest_);
    if (word.empty()) {
      if (!optional) return "missing number of seconds";
      step_->duration_ms = fallback_ms;
      return std::string();
    }
    if (!ParseSeconds(word, &step_->duration_ms)) {
      return Format("%s is not a number of seconds from 0 to 3600",
                    Quote(word).c_str());
    }
    return std::string();
  }

  std::string Rights() {
    // Lower-cased before it is stored, so `Admin` in the script reaches the gateway as `admin`.
    const std::string word = Lower(SplitWord(rest_, &rest_));
    if (word != "admin" && word != "operator" && word != "voice" &&
        word != "tempop" && word != "none") {
      return "rights are admin, operator, voice, tempop or none";
    }
    step_->text = word;
    return std::string();
  }

  std::string Rule() {
    // Tried on a throwaway rule set so that a bad rule is reported at load time; the step keeps
    // just the text, which the runner passes on when its turn comes.
    ChannelRules scratch;
    const Status status = scratch.Apply(rest_);
    if (!status.ok()) return status.message();
    step_->text = std::string(rest_);
    rest_ = std::string_view();
    return std::string();
  }

  std::string End() {
    if (rest_.empty()) return std::string();
    return Format("unexpected %s at the end", Quote(rest_).c_str());
  }

 private:
  std::string_view rest_;
  Step* step_;
};

// Runs the checks in order and stops at the first complaint.
std::string FirstComplaint(
    std::initializer_list<std::function<std::string()>> checks) {
  // The checks must be functions, not results: a check reads what the one before it left of the
  // line.
  for (const auto& check : checks) {
    std::string complaint = check();
    if (!complaint.empty()) return complaint;
  }
  return std::string();
}

std::string ParseStep(std::string_view line, Step* step) {
  std::string_view rest;
  const std::string command = Lower(SplitWord(line, &rest));
  StepParser p(rest, step);
  using K = Step::Kind;
  if (command == "channel") {
    step->kind = K::kChannel;
    return p.Channel(false);
  }
  if (command == "wait-login") {
    step->kind = K::kWaitLogin;
    return FirstComplaint({[&] { return p.Name(&step->user, "client name"); },
                           [&] { return p.Seconds(true, kDefaultWaitLoginMs); },
                           [&] { return p.End(); }});
  }
  if (command == "wait-join") {
    step->kind = K::kWaitJoin;
    return FirstComplaint({[&] { return p.Name(&step->user, "client name"); },
                           [&] { return p.Seconds(true, kDefaultWaitLoginMs); },
                           [&] { return p.End(); }});
  }
  if (command == "join") {
    step->kind = K::kJoin;
    return FirstComplaint({[&] { return p.Name(&step->user, "user name"); },
                           [&] { return p.Channel(true); }});
  }
  if (command == "leave") {
    step->kind = K::kLeave;
    return FirstComplaint({[&] { return p.Name(&step->user, "user name"); },
                           [&] { return p.End(); }});
  }
  if (command == "say" || command == "emote" || command == "as") {
    step->kind = command == "say"     ? K::kSay
                 : command == "emote" ? K::kEmote
                                      : K::kAs;
    return FirstComplaint({[&] { return p.Name(&step->user, "user name"); },
                           [&] { return p.Text("text"); }});
  }
  if (command == "whisper") {
    step->kind = K::kWhisper;
    return FirstComplaint({[&] { return p.Name(&step->user, "user name"); },
                           [&] { return p.Name(&step->target, "target name"); },
                           [&] { return p.Text("text"); }});
  }
  if (command == "pause") {
    step->kind = K::kPause;
    return FirstComplaint(
        {[&] { return p.Seconds(false, 0); }, [&] { return p.End(); }});
  }
  if (command == "expect" || command == "expect-none" ||
      command == "expect-told" || command == "expect-none-told") {
    const bool none = command == "expect-none" || command == "expect-none-told";
    const bool told = command == "expect-told" || command == "expect-none-told";
    step->kind = told ? (none ? K::kExpectNoneTold : K::kExpectTold)
                      : (none ? K::kExpectNone : K::kExpect);
    // Waiting for silence has no default time: such a step lasts its full time when it is met, so
    // the script must state the seconds.
    return FirstComplaint({[&] { return p.Name(&step->user, "client name"); },
                           [&] { return p.Expected(); },
                           [&] { return p.Seconds(!none, kDefaultExpectMs); },
                           [&] { return p.End(); }});
  }
  if (command == "grant") {
    step->kind = K::kGrant;
    return FirstComplaint({[&] { return p.Name(&step->user, "user name"); },
                           [&] { return p.Rights(); },
                           [&] { return p.End(); }});
  }
  if (command == "rule") {
    step->kind = K::kRule;
    return p.Rule();
  }
  if (command == "quit") {
    step->kind = K::kQuit;
    return p.End();
  }
  return Format("unknown command %s", Quote(command).c_str());
}

}  // namespace

Status ParseScript(std::string_view text, std::string_view origin,
                   std::vector<Step>* steps) {
  std::vector<Step> parsed;
  std::string complaints;
  int line_number = 0;
  std::string_view line;
  while (NextContentLine(&text, &line_number, &line)) {
    Step step;
    step.line_number = line_number;
    step.source = std::string(line);
    const std::string complaint = ParseStep(line, &step);
    // A bad line is noted and skipped, so one run lists them all.
    if (!complaint.empty()) {
      if (!complaints.empty()) complaints += '\n';
      complaints += Format("%.*s:%d: %s", static_cast<int>(origin.size()),
                           origin.data(), line_number, complaint.c_str());
      continue;
    }
    parsed.push_back(std::move(step));
  }
  // `*steps` is untouched on failure. Text without any steps is no error and gives an empty list.
  if (!complaints.empty()) return Status::Error(complaints);
  *steps = std::move(parsed);
  return Status::Ok();
}

Status LoadScript(const std::string& path, std::vector<Step>* steps) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Status::Error(Format("cannot read %s", path.c_str()));
  std::ostringstream contents;
  contents << file.rdbuf();
  return ParseScript(contents.str(), path, steps);
}

}  // namespace sandbox
