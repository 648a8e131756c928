#ifndef VEX_SANDBOX_SCRIPT_RUNNER_H_
#define VEX_SANDBOX_SCRIPT_RUNNER_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gateway.h"
#include "millis.h"
#include "script.h"

namespace sandbox {

// Plays a script against a gateway. Passive: the server's loop hands it the
// lines users sent (Hear) and the lines clients were sent (Tell), and calls
// Advance with the time after every wait;
// Advance carries out the steps that are due and returns as soon as one has
// to wait for time or for a line. Tests drive it with a made-up clock.
//
// It reports to the gateway's transcript, in order with what the steps
// cause there: every expectation met or missed ("[script] line 4: ...: met"),
// every failed step, and a summary when the script ends.
class ScriptRunner {
 public:
  explicit ScriptRunner(std::vector<Step> steps, std::string channel = "Main");

  void Hear(const Heard& heard);
  void Tell(const Heard& told);
  void Advance(Millis now, Gateway& gateway);

  // When Advance must run again if no line arrives first; none once the
  // script has ended.
  std::optional<Millis> deadline() const;
  bool finished() const { return next_ >= steps_.size(); }
  // True while no expectation was missed and no step failed.
  bool succeeded() const { return failures_ == 0; }
  int failures() const { return failures_; }
  int expectations_met() const { return met_; }

 private:
  enum class Outcome { kWaiting, kDone, kEnd };

  Outcome Run(const Step& step, Millis now, Gateway& gateway);
  // The lines one client sent, or was sent, and how far `expect` has
  // consumed them.
  struct Lines {
    std::vector<std::string> lines;
    size_t cursor = 0;
  };
  using LinesByName = std::map<std::string, Lines>;  // by lower-case name

  static void Record(LinesByName& records, const Heard& line);
  // Finds `text` in the lines after the cursor; returns the index of the
  // line that holds it.
  static std::optional<size_t> Search(const LinesByName& records,
                                      const std::string& name,
                                      const std::string& text);
  Outcome Expect(const Step& step, bool timed_out, Gateway& gateway,
                 LinesByName& records);
  Outcome ExpectNone(const Step& step, bool timed_out, Gateway& gateway,
                     LinesByName& records, const char* verb);
  void Report(Gateway& gateway, const Step& step, const std::string& what);
  void Fail(Gateway& gateway, const Step& step, const std::string& why);
  void End(Gateway& gateway);

  std::vector<Step> steps_;
  std::string channel_;
  size_t next_ = 0;
  bool step_started_ = false;
  Millis step_start_ = 0;
  bool ended_ = false;

  LinesByName heard_;
  LinesByName told_;

  int failures_ = 0;
  int met_ = 0;
  int expectations_ = 0;
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_SCRIPT_RUNNER_H_
