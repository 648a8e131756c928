#ifndef VEX_BENCH_INSTRUCTION_COUNTER_H_
#define VEX_BENCH_INSTRUCTION_COUNTER_H_

#include <map>
#include <string>
#include <vector>

namespace vex::bench {

// Runs the jobs of vex_instruction_counts (see instruction_counts.cc) under
// callgrind and gives, by job, the instructions per unit of work (line,
// whisper or join). Instruction counts do not move with other work on the
// machine, unlike times. False, with the reason, when valgrind or the
// driver cannot be run or a job is missing from what they wrote.
bool CountInstructions(const std::string& valgrind, const std::string& driver,
                       const std::vector<std::string>& jobs,
                       std::map<std::string, double>* perUnit,
                       std::string* failure);

// Runs the jobs natively, counting nothing: the smoke run's proof that the
// driver works. False, with the reason, when it fails.
bool RunJobsNatively(const std::string& driver,
                     const std::vector<std::string>& jobs,
                     std::string* failure);

}  // namespace vex::bench

#endif  // VEX_BENCH_INSTRUCTION_COUNTER_H_
