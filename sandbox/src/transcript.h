#ifndef VEX_SANDBOX_TRANSCRIPT_H_
#define VEX_SANDBOX_TRANSCRIPT_H_

#include <fstream>
#include <string>
#include <string_view>

#include "status.h"

namespace sandbox {

// Where the readable account of the channels goes: standard output, and a
// file when one is given. Every line is flushed at once, so that whoever
// watches (a person, or a test reading the file) sees it without delay.
class Transcript {
 public:
  // Creates or empties the file.
  Status OpenFile(const std::string& path);

  // A line of the transcript proper: standard output and the file.
  void Record(std::string_view line);
  // A line for the person at the console only: standard output.
  void Show(std::string_view line);

 private:
  std::ofstream file_;
};

}  // namespace sandbox

#endif  // VEX_SANDBOX_TRANSCRIPT_H_
