#include "core/sent_lines.h"

#include "core/text.h"

namespace vex {

bool IsServerCommand(std::string_view line) {
  if (line.empty() || line[0] != '/') return false;
  // Nearly every line the bot sends is a "/w " reply.
  if (line.size() >= 3 && (line[1] == 'w' || line[1] == 'W') &&
      line[2] == ' ') {
    return false;
  }
  // Every other whisper command opens with an m or a w.
  if (line.size() < 2 ||
      (FoldAscii(line[1]) != 'w' && FoldAscii(line[1]) != 'm')) {
    return true;
  }
  for (std::string_view whisper : {"/w ", "/whisper ", "/msg ", "/m "}) {
    if (line.size() >= whisper.size() &&
        EqualFoldingAscii(line.substr(0, whisper.size()), whisper)) {
      return false;
    }
  }
  return true;
}

void SentLines::Sent(uint64_t id, std::string_view bytes, int64_t now) {
  if (IsServerCommand(bytes)) {
    lastCommandLineId_ = id;
    lastCommandSentAt_ = now;
  }
  lastSentLineId_ = id;
  lastSentAt_ = now;
}

}  // namespace vex
