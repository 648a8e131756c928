#ifndef VEX_CORE_LINE_PIECES_H_
#define VEX_CORE_LINE_PIECES_H_

#include <cstddef>
#include <cstdio>
#include <string>

namespace vex {

// Reads the next piece of a line: up to and including its LF, but at most
// `longest` bytes, as fgets does with a buffer one byte larger. False at
// the end of the file or on an error. `cut` tells whether the line goes on
// in the next piece.
bool ReadLinePiece(std::FILE* file, size_t longest, std::string* piece,
                   bool* cut);

// Where the text of the `number`th piece of a file (counted from 1) begins:
// past an editor's UTF-8 signature at the top of the file, which the owner
// cannot see, and at its start anywhere else.
const char* PieceText(const std::string& piece, int number);

// The log note for line `number` of `path`, which was longer than
// `longest` and is read on as the next line.
std::string CutLineNote(const char* path, int number, size_t longest);

}  // namespace vex

#endif  // VEX_CORE_LINE_PIECES_H_
