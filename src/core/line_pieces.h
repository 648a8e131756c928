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

}  // namespace vex

#endif  // VEX_CORE_LINE_PIECES_H_
