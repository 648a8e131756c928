#ifndef VEX_CORE_LOG_BUDGET_H_
#define VEX_CORE_LOG_BUDGET_H_

#include <cstdint>

namespace vex {

// A number of log lines allowed per period, so that a burst of one kind of
// event costs a few lines and then one count, not a line each. Times are
// monotonic seconds.
class LogBudget {
 public:
  LogBudget(int lines, int64_t periodSeconds)
      : lines_(lines), period_(periodSeconds) {}

  // True when one more line fits the period that holds `now`; a refused
  // line is counted.
  bool Admit(int64_t now);
  // The count of lines refused in a period that is over by `now`, which is
  // then forgotten; 0 while that period runs or when nothing was refused.
  long long TakeRefused(int64_t now);
  // Whether some line was refused and not yet taken.
  bool HasRefused() const { return refused_ != 0; }

 private:
  int lines_;
  int64_t period_;
  bool running_ = false;
  int64_t start_ = 0;
  int used_ = 0;
  long long refused_ = 0;
};

}  // namespace vex

#endif  // VEX_CORE_LOG_BUDGET_H_
