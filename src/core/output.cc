#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>

#include "core/chat_client.h"
#include "core/format.h"
#include "core/server_quota.h"
#include "core/text.h"

namespace vex {

namespace {

// Output may be booked at most this far ahead of now.
constexpr int64_t kMaxBookedAhead = 4;

bool EndsWith(const char* text, const char* suffix) {
  const size_t textLength = std::strlen(text);
  const size_t suffixLength = std::strlen(suffix);
  return textLength >= suffixLength &&
         std::memcmp(text + textLength - suffixLength, suffix, suffixLength) ==
             0;
}

// A slash command other than a whisper: a whisper goes to a user who has
// just spoken to the bot, so the server's errors are for the others.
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

// Out of SendNow's way: a line that only goes out then needs no room for
// the copy that the log shows.
[[gnu::noinline]] void LogSent(ChatClient& client, const std::string& line,
                               size_t loggable) {
  const std::string shown = line.substr(0, loggable);
  client.Log("SendNow(): %s", shown.c_str());
}

}  // namespace

void CapOutgoingLine(std::string& line, const char* format) {
  if (line.size() <= kMaxTextLength) return;
  const char* ending = EndsWith(format, "\r\n") ? "\r\n"
                       : EndsWith(format, "\n") ? "\n"
                                                : "";
  line.resize(kMaxTextLength - std::strlen(ending));
  line += ending;
}

int ChatClient::MayTransmit(int length) {
  const int64_t now = platform.MonotonicSeconds();
  if (pacingClock < now) pacingClock = now;
  const int64_t candidate = pacingClock + length / 100 + 2;
  if (candidate - now > kMaxBookedAhead) return 0;
  pacingClock = candidate;
  return 1;
}

int ChatClient::SendNow(const std::string& line, size_t loggable) {
  if (logFile) LogSent(*this, line, loggable);
  // A failed write is noticed by the receive loop, which the platform wakes
  // by shutting the connection down.
  if (sock != -1) platform.SendAll(sock, line.data(), line.size());
  return 0;
}

bool ChatClient::MayLeave(int weight, int length) {
  // The quota is asked first: a line it holds back books no pacing time.
  // Without a quota it allows every line, and the clock need not be read.
  return (!quota.enabled() ||
          quotaLedger.Allows(quota, weight, platform.MonotonicSeconds())) &&
         MayTransmit(length);
}

void ChatClient::Transmit(const std::string& line, size_t loggable, int weight,
                          uint64_t id) {
  // A line of no weight (all of them without a quota) books nothing.
  if (weight > 0) quotaLedger.Book(weight, platform.MonotonicSeconds());
  SendNow(line, loggable);
  if (IsServerCommand(line)) {
    lastCommandLineId = id;
    lastCommandSentAt = platform.MonotonicSeconds();
  }
  NoteLineSent(id);
}

// Every reply passes through here: the steps of sending a line are inlined
// into it.
[[gnu::flatten]] uint64_t ChatClient::QueueOrSend(std::string& line,
                                                  size_t loggable,
                                                  bool counted) {
  int weight = 0;
  if (counted && quota.enabled()) {
    if (!FitLineToQuota(quota, line)) {
      LogLimited(LogKind::kQuotaDrop,
                 "Dropped a line that the server's quota can never let "
                 "through: %s",
                 line.c_str());
      lastLineId = 0;
      return 0;
    }
    weight = quota.Weight(line);
  }
  // A new line never overtakes one that waits.
  if (outputQueue.Count() == 0 &&
      MayLeave(weight, static_cast<int>(line.size()))) {
    lastLineId = ++lineIds_;
    Transmit(line, loggable, weight, lastLineId);
    return lastLineId;
  }
  // The same line waiting says it all once it goes last: a flood of joins
  // and leaves, or of one command, then costs no memory, and of a master's
  // "ban", "unban", "ban" in a row the ban is what is carried out last.
  if (const QueuedLine* waiting = outputQueue.MoveToBack(line)) {
    lastLineId = waiting->id;
    return lastLineId;
  }
  const uint64_t id = ++lineIds_;
  if (!outputQueue.Append(line, loggable, weight, id)) {
    ++droppedLines_;
    lastLineId = 0;
    return 0;
  }
  ReportDroppedLines();
  lastLineId = id;
  return id;
}

void ChatClient::ReportDroppedLines() {
  if (droppedLines_ == 0) return;
  if (LogLimited(LogKind::kDroppedLines,
                 "Dropped %lld lines: the output queue was full.",
                 static_cast<long long>(droppedLines_))) {
    droppedLines_ = 0;
  }
}

int ChatClient::Send(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string& line = outgoing_;
  line.clear();
  AppendFormatV(line, format, arguments);
  va_end(arguments);
  CapOutgoingLine(line, format);
  QueueOrSend(line);
  return 0;
}

int ChatClient::Reply(int whispered, const std::string& speaker,
                      const char* format, ...) {
  // What Format("/w %s ") or Format("%s: ") would make, without a format.
  char buffer[2 * kMaxTextLength];
  size_t used = 0;
  const char* name = speaker.c_str();
  const size_t nameLength = std::strlen(name);
  if (nameLength + 3 <= sizeof buffer) {
    auto put = [&buffer, &used](const char* bytes, size_t length) {
      std::memcpy(buffer + used, bytes, length);
      used += length;
    };
    if (whispered) {
      put("/w ", 3);
      put(name, nameLength);
      put(" ", 1);
    } else {
      put(name, nameLength);
      put(": ", 2);
    }
  }
  va_list arguments;
  va_start(arguments, format);
  std::string& line = outgoing_;
  if (used > 0 &&
      AppendPlainStrings(buffer, sizeof buffer, &used, format, arguments)) {
    line.assign(buffer, used);
  } else {
    line = whispered ? Format("/w %s ", name) : Format("%s: ", name);
    AppendFormatV(line, format, arguments);
  }
  va_end(arguments);
  CapOutgoingLine(line, format);
  QueueOrSend(line);
  return 0;
}

void ChatClient::DrainQueue() {
  while (outputQueue.Count() > 0 &&
         MayLeave(outputQueue.HeadWeight(),
                  static_cast<int>(outputQueue.HeadLength()))) {
    QueuedLine line;
    outputQueue.Pop(&line);
    Transmit(line.bytes, line.loggable, line.weight, line.id);
  }
  if (outputQueue.Count() == 0 && droppedLines_ > 0) {
    ReportDroppedLines();
    // The burst is over: hand the memory it took back to the system.
    platform.ReleaseFreeMemory();
  }
}

}  // namespace vex
