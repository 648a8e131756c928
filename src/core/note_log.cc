/*
 * Passes notes to the log up to a limit and counts on past it, so that End can report the surplus.
 */
#include "core/note_log.h"

#include <utility>

#include "core/log_file.h"

namespace vex {

void NoteLog::Begin(std::string path) {
  path_ = std::move(path);
  count_ = 0;
}

void NoteLog::Add(const std::string& note) {
  if (count_++ < kMostLogged) log_.Log("%s", note.c_str());
}

void NoteLog::End() {
  // The count is unsigned, so 40 - 100 would wrap; 103 notes give 3.
  const size_t leftOut = count_ > kMostLogged ? count_ - kMostLogged : 0;
  if (leftOut == 1) {
    log_.Log(
        "1 more note about %s was not logged; vex --check lists "
        "them all.",
        path_.c_str());
  } else if (leftOut > 1) {
    log_.Log(
        "%zu more notes about %s were not logged; vex --check lists "
        "them all.",
        leftOut, path_.c_str());
  }
  // A repeated End then logs nothing.
  count_ = 0;
}

}  // namespace vex
