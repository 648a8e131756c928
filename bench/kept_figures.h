#ifndef VEX_BENCH_KEPT_FIGURES_H_
#define VEX_BENCH_KEPT_FIGURES_H_

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vex::bench {

// What one benchmark measured, over its repetitions.
struct Measurement {
  std::vector<double> nanoseconds;  // CPU time per iteration
  std::vector<std::map<std::string, double>> counters;  // per repetition

  // The fastest repetition: what else runs on the machine only ever adds
  // time, so the best of several is the steadiest figure to divide.
  double Best() const {
    return *std::min_element(nanoseconds.begin(), nanoseconds.end());
  }
};

// Shows the runs as the console reporter does and keeps their figures.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  KeepingReporter()
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      Measurement& kept = measured[run.run_name.function_name];
      kept.nanoseconds.push_back(
          run.GetAdjustedCPUTime() * 1e9 /
          benchmark::GetTimeUnitMultiplier(run.time_unit));
      std::map<std::string, double>& counters = kept.counters.emplace_back();
      for (const auto& [name, counter] : run.counters) {
        counters[name] = counter.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, Measurement> measured;
};

class Figures {
 public:
  explicit Figures(const std::map<std::string, Measurement>& measured)
      : measured_(measured) {}

  bool Has(const std::string& name) const { return measured_.count(name) != 0; }
  // Best CPU time of one iteration divided by the units of a pass.
  double PerUnit(const std::string& name, const char* unit) const {
    const Measurement& m = measured_.at(name);
    return m.Best() / m.counters.back().at(unit);
  }
  double Best(const std::string& name) const {
    return measured_.at(name).Best();
  }
  double Counter(const std::string& name, const std::string& counter) const {
    return measured_.at(name).counters.back().at(counter);
  }

 private:
  const std::map<std::string, Measurement>& measured_;
};

}  // namespace vex::bench

#endif  // VEX_BENCH_KEPT_FIGURES_H_
