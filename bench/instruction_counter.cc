/*
 * Builds shell command lines from quoted words and runs a driver program, either under callgrind
 * or natively. The counted run sends the driver's output and callgrind's dumps to a scratch
 * directory, then matches two sources by job name: the units the driver printed and the
 * instruction totals in the dumps. Their quotient is the result. The directory lives as long as
 * the counting function's local object, so everything has to be read before that function returns.
 */
#include "bench/instruction_counter.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/format.h"

namespace vex::bench {

namespace {

// A word for the shell, in single quotes.
std::string Quoted(const std::string& word) {
  std::string quoted(1, '\'');
  for (char c : word) {
    if (c == '\'') {
      // A quote cannot stand inside single quotes, so the string is closed, an escaped quote added
      // and the string opened again: it's becomes 'it'\''s'.
      quoted.append("'\\''");
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::string CommandLine(const std::string& program,
                        const std::vector<std::string>& jobs) {
  std::string command = Quoted(program);
  for (const std::string& job : jobs) {
    command.push_back(' ');
    command.append(Quoted(job));
  }
  return command;
}

// A scratch directory, removed with its files at the end.
class ScratchDirectory {
 public:
  // mkdtemp writes the final name over the X's, hence the writable array. On failure path_ stays
  // empty, which ok() reports and the destructor respects.
  ScratchDirectory() {
    char path[] = "/tmp/vex-instructions-XXXXXX";
    if (mkdtemp(path) != nullptr) path_ = path;
  }
  ~ScratchDirectory() {
    if (path_.empty()) return;
    // rmdir takes only an empty directory, so the files go first.
    for (const std::string& name : Files())
      unlink((path_ + "/" + name).c_str());
    rmdir(path_.c_str());
  }
  // A copy would remove the directory while the other object still uses it.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* directory = opendir(path_.c_str())) {
      while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      closedir(directory);
    }
    return names;
  }

 private:
  std::string path_;
};

// The "units JOB COUNT" lines that the driver printed.
std::map<std::string, double> ReadUnits(const std::string& path) {
  std::map<std::string, double> units;
  std::ifstream file(path);
  std::string word;
  std::string job;
  double count = 0;
  // Reading stops at the first group of three whose last word is not a number. If a job is printed
  // twice, the later count stands.
  while (file >> word >> job >> count) {
    if (word == "units") units[job] = count;
  }
  return units;
}

}  // namespace

bool CountInstructions(const std::string& valgrind, const std::string& driver,
                       const std::vector<std::string>& jobs,
                       std::map<std::string, double>* perUnit,
                       std::string* failure) {
  ScratchDirectory scratch;
  if (!scratch.ok()) {
    *failure = "no scratch directory";
    return false;
  }
  const std::string units = scratch.path() + "/units";
  // Instrumentation is off at the start because the driver switches it on around each job's work.
  // The shell joins a quoted path and the bare /counts or /log after it into one word.
  const std::string command = Format(
      "%s --tool=callgrind --instr-atstart=no --callgrind-out-file=%s/counts "
      "%s >%s 2>%s/log",
      Quoted(valgrind).c_str(), Quoted(scratch.path()).c_str(),
      CommandLine(driver, jobs).c_str(), Quoted(units).c_str(),
      Quoted(scratch.path()).c_str());
  if (std::system(command.c_str()) != 0) {
    *failure = Format("failed: %s", command.c_str());
    return false;
  }
  const std::map<std::string, double> unitsByJob = ReadUnits(units);
  // Each job's count is a dump of its own, named after the job.
  std::map<std::string, double> instructions;
  for (const std::string& name : scratch.Files()) {
    // The dot matters: it passes over units, log and a plain counts file.
    if (name.rfind("counts.", 0) != 0) continue;
    std::ifstream file(Format("%s/%s", scratch.path().c_str(), name.c_str()));
    std::string line;
    std::string job;
    // Stays negative until a summary line is found, so a dump without one is ignored below.
    double summary = -1;
    while (std::getline(file, line)) {
      static const std::string kTrigger = "desc: Trigger: Client Request: ";
      if (line.rfind(kTrigger, 0) == 0) job = line.substr(kTrigger.size());
      if (line.rfind("summary: ", 0) == 0)
        summary = std::atof(line.c_str() + 9);
    }
    if (!job.empty() && summary >= 0) instructions[job] = summary;
  }
  // Every job needs both a dump and a positive unit count, which also keeps the division sound:
  // 5,000,000 instructions over 1,000 units give 5,000. On false, perUnit may already hold the
  // jobs before the missing one.
  for (const std::string& job : jobs) {
    const auto count = instructions.find(job);
    const auto unit = unitsByJob.find(job);
    if (count == instructions.end() || unit == unitsByJob.end() ||
        unit->second <= 0) {
      *failure =
          Format("no count for %s from: %s", job.c_str(), command.c_str());
      return false;
    }
    (*perUnit)[job] = count->second / unit->second;
  }
  return true;
}

bool RunJobsNatively(const std::string& driver,
                     const std::vector<std::string>& jobs,
                     std::string* failure) {
  // Only standard output is dropped; the driver's error messages still reach the terminal.
  const std::string command =
      Format("%s >/dev/null", CommandLine(driver, jobs).c_str());
  if (std::system(command.c_str()) != 0) {
    *failure = Format("failed: %s", command.c_str());
    return false;
  }
  return true;
}

}  // namespace vex::bench
