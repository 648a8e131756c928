#include "core/line_pieces.h"

#include <algorithm>
#include <string_view>

#include "core/format.h"

namespace vex {

bool ReadLinePiece(std::FILE* file, size_t longest, std::string* piece,
                   bool* cut) {
  *cut = false;
  // The bytes go to a buffer here and into the piece at once; nothing else
  // reads the file meanwhile, so no lock is taken for every byte either.
  char buffer[256];
  piece->clear();
  int c = 0;
  while (piece->size() < longest) {
    const size_t room = std::min(sizeof buffer, longest - piece->size());
    size_t length = 0;
    while (length < room && (c = getc_unlocked(file)) != EOF) {
      buffer[length++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    piece->append(buffer, length);
    if (c == '\n' || c == EOF) break;
  }
  if (c == '\n') return true;
  if (piece->empty()) return false;
  if (piece->size() == longest) {
    const int next = getc_unlocked(file);
    if (next != EOF) {
      std::ungetc(next, file);
      *cut = true;
    }
  }
  return true;
}

const char* PieceText(const std::string& piece, int number) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const char* text = piece.c_str();
  if (number == 1 && std::string_view(text).starts_with(kByteOrderMark)) {
    text += kByteOrderMark.size();
  }
  return text;
}

std::string CutLineNote(const char* path, int number, size_t longest) {
  return Format(
      "Changed %s line %d: longer than %zu characters; the rest is read as "
      "line %d.",
      path, number, longest, number + 1);
}

}  // namespace vex
