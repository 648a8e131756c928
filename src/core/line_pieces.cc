#include "core/line_pieces.h"

namespace vex {

bool ReadLinePiece(std::FILE* file, size_t longest, std::string* piece,
                   bool* cut) {
  piece->clear();
  *cut = false;
  int c = 0;
  while (piece->size() < longest && (c = std::getc(file)) != EOF) {
    piece->push_back(static_cast<char>(c));
    if (c == '\n') return true;
  }
  if (piece->empty()) return false;
  if (piece->size() == longest) {
    const int next = std::getc(file);
    if (next != EOF) {
      std::ungetc(next, file);
      *cut = true;
    }
  }
  return true;
}

}  // namespace vex
