/*
 * Writes each line to standard output and, once OpenFile has succeeded, recorded lines to the file
 * as well.
 */
#include "transcript.h"

#include <cstdio>

#include "format.h"

namespace sandbox {

Status Transcript::OpenFile(const std::string& path) {
  // Binary mode keeps line ends as a plain LF on systems that would otherwise translate them.
  file_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!file_) return Status::Error(Format("cannot write %s", path.c_str()));
  return Status::Ok();
}

void Transcript::Record(std::string_view line) {
  Show(line);
  if (file_.is_open()) {
    file_ << line << '\n';
    file_.flush();
  }
}

void Transcript::Show(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace sandbox
