// A byte stream cut into arbitrary reads through the receive loop.
//
// The input is split by FuzzedDataProvider into receives of 1 to 4096 bytes,
// with now and then a wait that runs out, and then the server closes. The
// loop must hand over exactly the lines that a simple model of the framing
// finds in the whole stream, in order, whatever the cuts:
//  - the stream is cut at LF; the piece after the last LF never completes;
//  - a line of at most 2047 bytes before its LF that begins with a digit is
//    dispatched as far as its first NUL;
//  - a line of 2048 bytes or more is dropped whole and logged once, the
//    unfinished last piece too when it is that long.
// What the loop dispatched is compared with what DispatchEvent does when
// given the model's lines one by one on a second client.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/format.h"
#include "fuzz_support.h"

namespace {

using vex::testing::FakePlatform;
using vex::testing::Step;

constexpr size_t kLongestLine = 2047;

// A client that writes down every event operation it is called with.
class Recorder : public vex::ChatClient {
 public:
  using ChatClient::ChatClient;

  void OnIdle() override { ++idles; }
  int OnTalk(const std::string& speaker, std::string& text,
             int whispered) override {
    calls.push_back(vex::Format("OnTalk %s|%d|", speaker.c_str(), whispered) +
                    text);
    return ChatClient::OnTalk(speaker, text, whispered);
  }

#define VEX_RECORD(Operation)                                              \
  int Operation(const std::string& name, int32_t flags, std::string& text) \
      override {                                                           \
    calls.push_back(vex::Format(#Operation " %s|%x|", name.c_str(),        \
                                static_cast<unsigned>(flags)) +            \
                    text);                                                 \
    return ChatClient::Operation(name, flags, text);                       \
  }
  VEX_RECORD(OnUserShown)
  VEX_RECORD(OnUserJoined)
  VEX_RECORD(OnUserFlags)
  VEX_RECORD(OnUserLeft)
  VEX_RECORD(OnChannelTalk)
  VEX_RECORD(OnBroadcast)
  VEX_RECORD(OnChannel)
  VEX_RECORD(OnWhisper)
  VEX_RECORD(OnWhisperSent)
  VEX_RECORD(OnEmote)
  VEX_RECORD(OnChannelFull)
  VEX_RECORD(OnChannelMissing)
  VEX_RECORD(OnChannelRestricted)
  VEX_RECORD(OnInfo)
  VEX_RECORD(OnError)
  VEX_RECORD(OnUniqueName)
#undef VEX_RECORD

  std::vector<std::string> calls;
  int idles = 0;
};

size_t CountOf(const std::string& haystack, const std::string& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vex::fuzz;
  ScratchDir();
  FuzzedDataProvider provider(data, size);
  std::vector<Step> steps;
  std::string stream;
  int idleSteps = 0;
  while (provider.remaining_bytes() > 0) {
    const size_t length = provider.ConsumeIntegralInRange<size_t>(1, 4096);
    if (length % 16 == 0) {
      steps.push_back(vex::testing::Idle());
      ++idleSteps;
    }
    std::string bytes = provider.ConsumeBytesAsString(length);
    if (bytes.empty()) break;
    stream += bytes;
    steps.push_back(vex::testing::Bytes(std::move(bytes)));
  }
  steps.push_back(vex::testing::End());

  FakePlatform platform;
  Recorder client(platform);
  MemoryLog log(client);
  vex::testing::FakeConnection& connection =
      platform.AddConnection(std::move(steps));
  client.Connect();
  // A session whose login the server has confirmed (its 2010 line): the
  // framing is the same before, but a refusal there ends the session (its
  // own tests cover that dialogue).
  const char* const kConfirmed = "2010 NAME Robo";
  client.DispatchEvent(kConfirmed);
  VEX_FUZZ_CHECK(client.RunSession() == 0, "");

  // The model.
  FakePlatform referencePlatform;
  Recorder reference(referencePlatform);
  reference.DispatchEvent(kConfirmed);
  size_t overLong = 0;
  size_t start = 0;
  for (size_t end = stream.find('\n'); end != std::string::npos;
       end = stream.find('\n', start)) {
    const std::string line = stream.substr(start, end - start);
    start = end + 1;
    if (line.size() > kLongestLine) {
      ++overLong;
    } else if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
      reference.DispatchEvent(line.c_str());
    }
  }
  if (stream.size() - start > kLongestLine) ++overLong;

  VEX_FUZZ_CHECK(client.calls == reference.calls, stream);
  const std::string logText = log.Text();
  CheckLogLines(logText);
  VEX_FUZZ_CHECK(CountOf(logText, "Dropped an over-long line") == overLong,
                 logText);
  VEX_FUZZ_CHECK(CountOf(logText, "recv() returned 0") == 1, logText);
  // FlushQueue and OnIdle follow every wait: each receive that brought
  // bytes and each wait that ran out, but not the final end of the stream.
  VEX_FUZZ_CHECK(client.idles == connection.receives - 1 + idleSteps,
                 vex::Format("%d idles, %d receives, %d idle waits",
                             client.idles, connection.receives, idleSteps));
  return 0;
}
