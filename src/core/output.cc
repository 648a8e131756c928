#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>

#include "core/chat_client.h"
#include "core/format.h"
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

}  // namespace

std::string CapOutgoingLine(std::string line, const char* format) {
  if (line.size() <= kMaxTextLength) return line;
  const char* ending = EndsWith(format, "\r\n") ? "\r\n"
                       : EndsWith(format, "\n") ? "\n"
                                                : "";
  line.resize(kMaxTextLength - std::strlen(ending));
  line += ending;
  return line;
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
  if (logFile) {
    const std::string shown = line.substr(0, loggable);
    Log("SendNow(): %s", shown.c_str());
  }
  // A failed write is noticed by the receive loop, which the platform wakes
  // by shutting the connection down.
  if (sock != -1) platform.SendAll(sock, line.data(), line.size());
  return 0;
}

void ChatClient::QueueOrSend(std::string line, size_t loggable) {
  // A new line never overtakes one that waits.
  if (outputQueue.Count() == 0 && MayTransmit(static_cast<int>(line.size()))) {
    SendNow(line, loggable);
    return;
  }
  outputQueue.Append(std::move(line), loggable);
}

int ChatClient::Send(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string line = FormatV(format, arguments);
  va_end(arguments);
  QueueOrSend(CapOutgoingLine(std::move(line), format));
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
  std::string line;
  if (used > 0 &&
      AppendPlainStrings(buffer, sizeof buffer, &used, format, arguments)) {
    line.assign(buffer, used);
  } else {
    line = whispered ? Format("/w %s ", name) : Format("%s: ", name);
    AppendFormatV(line, format, arguments);
  }
  va_end(arguments);
  QueueOrSend(CapOutgoingLine(std::move(line), format));
  return 0;
}

void ChatClient::FlushQueue() {
  while (outputQueue.Count() > 0 &&
         MayTransmit(static_cast<int>(outputQueue.HeadLength()))) {
    QueuedLine line;
    outputQueue.Pop(&line);
    SendNow(line.bytes, line.loggable);
  }
}

}  // namespace vex
