/*
 * Turns formatted text into capped lines and passes them through QueueOrSend, where output_
 * decides whether a line leaves now, waits or is dropped. Send, SendFor and Reply build their line
 * in the shared buffer outgoing_, which they clear or overwrite, so their arguments must not point
 * into it. Lines that leave, at once or later from DrainQueue, go through Transmit, which keeps
 * the records of sent lines in step. A LinesFor object sets the purpose_ that Send and Reply
 * attach while it lives.
 */
#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>

#include "bot/chat_client.h"
#include "core/format.h"
#include "core/text.h"

namespace vex {

namespace {

bool EndsWith(const char* text, const char* suffix) {
  const size_t textLength = std::strlen(text);
  const size_t suffixLength = std::strlen(suffix);
  return textLength >= suffixLength &&
         std::memcmp(text + textLength - suffixLength, suffix, suffixLength) ==
             0;
}

}  // namespace

// The line end is judged by the format and put back after the cut; without it the server would run
// this line into the next. For a format such as "%s\r\n", an over-long line is cut to
// kMaxTextLength - 2 bytes and gets its two bytes back, which makes exactly kMaxTextLength.
void CapOutgoingLine(std::string& line, const char* format) {
  if (line.size() <= kMaxTextLength) return;
  const char* ending = EndsWith(format, "\r\n") ? "\r\n"
                       : EndsWith(format, "\n") ? "\n"
                                                : "";
  line.resize(kMaxTextLength - std::strlen(ending));
  line += ending;
}

int ChatClient::MayTransmit(int length) {
  return output_.MayTransmit(length, platform_.MonotonicSeconds());
}

int ChatClient::SendNow(const std::string& line, size_t loggable) {
  if (log_.IsOpen()) {
    // Only the first `loggable` bytes are shown, so anything the log must not hold has to stand at
    // the end of the line. The connection still gets the whole line.
    const std::string shown = line.substr(0, loggable);
    Log("SendNow(): %s", shown.c_str());
  }
  connection_.Send(line);
  return 0;
}

void ChatClient::Transmit(const std::string& line, size_t loggable,
                          uint64_t id) {
  SendNow(line, loggable);
  // One clock reading serves both records, so they agree on when the line left. OnLineSent comes
  // last and finds both already updated.
  const int64_t now = platform_.MonotonicSeconds();
  sent_.Sent(id, line, now);
  loginWatch_.NoteSent(id, now);
  OnLineSent(id);
}

uint64_t ChatClient::QueueOrSend(std::string& line, LinePurpose purpose,
                                 size_t loggable, bool counted) {
  const OutputScheduler::Offered offered = output_.Offer(
      line, purpose, loggable, counted, platform_.MonotonicSeconds());
  // Noted before the switch, so that a line sent at once is known as offered before Transmit
  // records it as sent.
  sent_.Offered(offered.id);
  switch (offered.outcome) {
    case OutputScheduler::Outcome::kSendNow:
      Transmit(line, loggable, offered.id);
      break;
    case OutputScheduler::Outcome::kQueued:
      ReportDroppedLines();
      break;
    // Nothing is logged here: ReportDroppedLines fetches the counts from output_ when a later line
    // is queued, the queue runs empty or WriteLogCounts asks.
    case OutputScheduler::Outcome::kDropped:
      break;
    case OutputScheduler::Outcome::kNeverFits:
      LogLimited(LogKind::kQuotaDrop,
                 "Dropped a line that the server's quota can never let "
                 "through: %s",
                 line.c_str());
      break;
  }
  return offered.id;
}

ChatClient::LinesFor::LinesFor(ChatClient& client, LineClass lineClass)
    : client_(client), saved_(client.BeginLines(lineClass)) {}

ChatClient::LinesFor::~LinesFor() { client_.EndLines(saved_); }

// Takes a fresh number from answers_ each time, so the lines of one LinesFor scope share a number
// that sets them apart from other scopes. The previous purpose goes back to the caller, whose
// destructor hands it to EndLines; nested scopes must therefore end in reverse order.
LinePurpose ChatClient::BeginLines(LineClass lineClass) {
  const LinePurpose saved = purpose_;
  purpose_ = LinePurpose{lineClass, false, ++answers_};
  return saved;
}

// Counts are moved out of output_ and cleared only once LogLimited has written them. If 5 drops
// are held back by the limit and 3 more follow, the next line that gets through says 8.
void ChatClient::ReportDroppedLines() {
  droppedLines_ += output_.TakeDropped();
  droppedBans_ += output_.TakeDroppedModeration();
  if (droppedLines_ > 0 &&
      LogLimited(LogKind::kDroppedLines,
                 "Dropped %lld lines: the output queue was full.",
                 static_cast<long long>(droppedLines_))) {
    droppedLines_ = 0;
  }
  if (droppedBans_ > 0 &&
      LogLimited(LogKind::kDroppedLines,
                 "Dropped %lld lines of the bot's own moderation: %zu were "
                 "waiting; a shitlisted user is banned when he next joins.",
                 static_cast<long long>(droppedBans_),
                 OutputScheduler::kMaxModerationLines)) {
    droppedBans_ = 0;
  }
}

int ChatClient::Send(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  SendV(format, arguments);
  va_end(arguments);
  return 0;
}

int ChatClient::SendV(const char* format, va_list arguments) {
  std::string& line = outgoing_;
  line.clear();
  AppendFormatV(line, format, arguments);
  CapOutgoingLine(line, format);
  QueueOrSend(line, purpose_);
  return 0;
}

// Uses the purpose it is given and leaves purpose_ alone, so a line of another class can go out in
// the middle of an answer.
int ChatClient::SendFor(LinePurpose purpose, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string& line = outgoing_;
  line.clear();
  AppendFormatV(line, format, arguments);
  va_end(arguments);
  CapOutgoingLine(line, format);
  QueueOrSend(line, purpose);
  return 0;
}

int ChatClient::Reply(int whispered, const std::string& speaker,
                      const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ReplyV(whispered, speaker, format, arguments);
  va_end(arguments);
  return 0;
}

int ChatClient::ReplyV(int whispered, const std::string& speaker,
                       const char* format, va_list arguments) {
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
  std::string& line = outgoing_;
  if (used > 0 &&
      AppendPlainStrings(buffer, sizeof buffer, &used, format, arguments)) {
    line.assign(buffer, used);
  } else {
    // Starts again from the name, so whatever part of the line already stood in the buffer is not
    // used.
    line = whispered ? Format("/w %s ", name) : Format("%s: ", name);
    AppendFormatV(line, format, arguments);
  }
  CapOutgoingLine(line, format);
  QueueOrSend(line, purpose_);
  return 0;
}

void ChatClient::WhisperWrapped(const std::string& speaker,
                                const std::vector<std::string_view>& pieces) {
  const std::string prefix = "/w " + speaker + " ";
  const size_t longest = output_.LongestText(prefix);
  std::string line = prefix;
  for (std::string_view piece : pieces) {
    // A line is sent only when it holds a piece already, so a piece too long for any line goes out
    // alone and not behind an empty whisper. With the 7-byte prefix "/w Bob " and a limit of 20,
    // two 6-byte pieces fit exactly: 7 + 6 + 1 + 6.
    if (line.size() > prefix.size() &&
        line.size() + 1 + piece.size() > longest) {
      Send("%s\r\n", line.c_str());
      line = prefix;
    }
    if (line.size() > prefix.size()) line += ' ';
    line += piece;
  }
  Send("%s\r\n", line.c_str());
}

void ChatClient::DrainQueue() {
  const int64_t now = platform_.MonotonicSeconds();
  WaitingLine line;
  while (output_.Next(now, &line)) Transmit(line.bytes, line.loggable, line.id);
  // droppedLines_ is tested too, because the log limit may have held back an earlier report whose
  // count is still waiting here.
  if (output_.Empty() && (droppedLines_ > 0 || output_.HasDropped())) {
    ReportDroppedLines();
    // The burst is over: hand the memory it took back to the system.
    platform_.ReleaseFreeMemory();
  }
}

}  // namespace vex
