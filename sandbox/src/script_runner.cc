/*
 * Plays the steps as a state machine that does not block. Hear and Tell append lines to records
 * kept by name; Advance then runs the step at `next_`, over as many calls as it takes, until Run
 * says it is done. Lines must be recorded before the Advance that should see them. Waiting steps
 * are measured from the time they first ran. Actions and reports both go to the gateway, and
 * misses and refused actions both count in `failures_`, which decides success.
 */
#include "script_runner.h"

#include <utility>

#include "format.h"
#include "text.h"

namespace sandbox {

namespace {

// Lines kept per user for expectations; older ones are forgotten.
constexpr size_t kHeardLimit = 100000;

}  // namespace

ScriptRunner::ScriptRunner(std::vector<Step> steps, std::string channel)
    : steps_(std::move(steps)), channel_(std::move(channel)) {}

void ScriptRunner::Hear(const Heard& heard) { Record(heard_, heard); }

void ScriptRunner::Tell(const Heard& told) { Record(told_, told); }

void ScriptRunner::Record(LinesByName& records, const Heard& line) {
  Lines& record = records[Lower(line.name)];
  if (record.lines.size() >= kHeardLimit) {
    const size_t drop = record.lines.size() / 2;
    record.lines.erase(record.lines.begin(),
                       record.lines.begin() + static_cast<long>(drop));
    record.cursor = record.cursor > drop ? record.cursor - drop : 0;
  }
  record.lines.push_back(line.line);
}

void ScriptRunner::Advance(Millis now, Gateway& gateway) {
  while (!finished()) {
    const Step& step = steps_[next_];
    if (!step_started_) {
      step_started_ = true;
      step_start_ = now;
    }
    switch (Run(step, now, gateway)) {
      // `step_started_` stays true, so the next call measures from the same start.
      case Outcome::kWaiting:
        return;
      case Outcome::kDone:
        ++next_;
        step_started_ = false;
        break;
      case Outcome::kEnd:
        next_ = steps_.size();
        break;
    }
  }
  End(gateway);
}

std::optional<Millis> ScriptRunner::deadline() const {
  if (finished()) return std::nullopt;
  // Holds before the first Advance: time 0 is long past, so the caller does not wait.
  if (!step_started_) return 0;
  return step_start_ + steps_[next_].duration_ms;
}

ScriptRunner::Outcome ScriptRunner::Run(const Step& step, Millis now,
                                        Gateway& gateway) {
  using K = Step::Kind;
  // A step started at 5000 with 2000 ms times out from 7000 on; one of 0 ms does so on its first
  // run, after a single look.
  const bool timed_out = now >= step_start_ + step.duration_ms;
  Status status = Status::Ok();
  switch (step.kind) {
    case K::kChannel:
      channel_ = step.text;
      return Outcome::kDone;
    case K::kWaitLogin: {
      const std::optional<std::string> channel =
          gateway.ChannelOfClient(step.user);
      if (channel && !NamesEqual(*channel, kLobbyName)) {
        Report(
            gateway, step,
            Format("met (%s is in %s)", step.user.c_str(), channel->c_str()));
        return Outcome::kDone;
      }
      if (!timed_out) return Outcome::kWaiting;
      Fail(gateway, step,
           "MISSED: no such client logged in and joined a channel; "
           "the script stops here");
      return Outcome::kEnd;
    }
    case K::kWaitJoin: {
      const std::optional<std::string> channel =
          gateway.ChannelOfClient(step.user);
      if (channel && NamesEqual(*channel, channel_)) {
        Report(gateway, step, "met");
        return Outcome::kDone;
      }
      if (!timed_out) return Outcome::kWaiting;
      Fail(gateway, step,
           Format("MISSED: %s is %s%s", step.user.c_str(),
                  channel ? "in " : "in no channel",
                  channel ? channel->c_str() : ""));
      return Outcome::kDone;
    }
    case K::kJoin:
      status = gateway.JoinSimulated(step.user,
                                     step.text.empty() ? channel_ : step.text);
      break;
    case K::kLeave:
      status = gateway.LeaveSimulated(step.user);
      break;
    case K::kSay:
      // A line that begins with a slash would be a command, not talk.
      if (!step.text.empty() && step.text.front() == '/') {
        status = Status::Error("talk cannot begin with '/'; use 'as'");
      } else {
        status = gateway.ActAs(step.user, step.text);
      }
      break;
    case K::kEmote:
      status = gateway.ActAs(step.user, "/me " + step.text);
      break;
    case K::kWhisper:
      status = gateway.ActAs(step.user, "/w " + step.target + " " + step.text);
      break;
    case K::kAs:
      status = gateway.ActAs(step.user, step.text);
      break;
    case K::kPause:
      return timed_out ? Outcome::kDone : Outcome::kWaiting;
    case K::kExpect:
      return Expect(step, timed_out, gateway, heard_);
    case K::kExpectNone:
      return ExpectNone(step, timed_out, gateway, heard_, "sent");
    case K::kExpectTold:
      return Expect(step, timed_out, gateway, told_);
    case K::kExpectNoneTold:
      return ExpectNone(step, timed_out, gateway, told_, "was sent");
    case K::kGrant:
      status = gateway.Grant(step.user, step.text);
      break;
    case K::kRule:
      status = gateway.SetRule(step.text);
      break;
    case K::kQuit:
      return Outcome::kEnd;
  }
  // Reached by the steps that act at once. A refusal counts as a failure, but the script goes on.
  if (!status.ok()) Fail(gateway, step, "FAILED: " + status.message());
  return Outcome::kDone;
}

ScriptRunner::Outcome ScriptRunner::Expect(const Step& step, bool timed_out,
                                           Gateway& gateway,
                                           LinesByName& records) {
  // Looked up before the time is checked, so a line already recorded when the deadline is noticed
  // still meets the step.
  const std::optional<size_t> found = Search(records, step.user, step.text);
  if (found) {
    records[Lower(step.user)].cursor = *found + 1;
    ++expectations_;
    ++met_;
    Report(gateway, step, "met");
    return Outcome::kDone;
  }
  if (!timed_out) return Outcome::kWaiting;
  // Counted at the outcome, not while waiting, since Run can come here many times for one step.
  ++expectations_;
  Fail(gateway, step,
       Format("MISSED within %lld ms",
              static_cast<long long>(step.duration_ms)));
  return Outcome::kDone;
}

ScriptRunner::Outcome ScriptRunner::ExpectNone(const Step& step, bool timed_out,
                                               Gateway& gateway,
                                               LinesByName& records,
                                               const char* verb) {
  const std::optional<size_t> found = Search(records, step.user, step.text);
  // A match fails the step at once, without waiting out the time. The cursor stays, so a later
  // `expect` can still be met by this line.
  if (found) {
    ++expectations_;
    Fail(gateway, step,
         Format("MISSED: %s %s \"%s\"", step.user.c_str(), verb,
                records[Lower(step.user)].lines[*found].c_str()));
    return Outcome::kDone;
  }
  if (!timed_out) return Outcome::kWaiting;
  ++expectations_;
  ++met_;
  Report(gateway, step, "met");
  return Outcome::kDone;
}

std::optional<size_t> ScriptRunner::Search(const LinesByName& records,
                                           const std::string& name,
                                           const std::string& text) {
  // Uses find() rather than [], so asking about a name with no lines adds no record. The text has
  // to match in case; the name does not.
  const auto record = records.find(Lower(name));
  if (record == records.end()) return std::nullopt;
  const std::vector<std::string>& lines = record->second.lines;
  for (size_t i = record->second.cursor; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  return std::nullopt;
}

void ScriptRunner::Report(Gateway& gateway, const Step& step,
                          const std::string& what) {
  gateway.Note(Format("[script] line %d: %s: %s", step.line_number,
                      step.source.c_str(), what.c_str()));
}

void ScriptRunner::Fail(Gateway& gateway, const Step& step,
                        const std::string& why) {
  ++failures_;
  Report(gateway, step, why);
}

void ScriptRunner::End(Gateway& gateway) {
  // Advance comes here on every call after the last step; the flag keeps the summary to one.
  if (ended_) return;
  ended_ = true;
  // With 3 expectations, 2 of them met, and one refused join, it reports 2 of 3 met, 2 failures
  // and FAILED.
  gateway.Note(
      Format("[script] finished: %d of %d expectations met, %d failure%s; %s",
             met_, expectations_, failures_, failures_ == 1 ? "" : "s",
             succeeded() ? "success" : "FAILED"));
}

}  // namespace sandbox
