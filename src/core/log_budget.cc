/*
 * Counts lines against a period that opens with the first line asked about once the last period is
 * over, not on a fixed grid.
 */
#include "core/log_budget.h"

namespace vex {

bool LogBudget::Admit(int64_t now) {
  if (!running_ || now - start_ >= period_) {
    running_ = true;
    start_ = now;
    used_ = 0;
  }
  if (used_ < lines_) {
    ++used_;
    return true;
  }
  ++refused_;
  return false;
}

long long LogBudget::TakeRefused(int64_t now) {
  if (refused_ == 0 || now - start_ < period_) return 0;
  const long long refused = refused_;
  refused_ = 0;
  return refused;
}

}  // namespace vex
