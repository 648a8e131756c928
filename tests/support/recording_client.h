#ifndef VEX_TESTS_SUPPORT_RECORDING_CLIENT_H_
#define VEX_TESTS_SUPPORT_RECORDING_CLIENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bot/chat_client.h"
#include "core/format.h"
#include "core/settings.h"
#include "support/bot_fixture.h"
#include "support/fake_platform.h"

namespace vex::testing {

// A plain ChatClient that writes down every event operation it is called
// with, as "<operation> <name>|<flags in hex>|<text>", and every OnIdle as
// "idle", with the number of lines then waiting in the output queue, then
// does what the base class does.
class RecordingClient : public ChatClient {
 public:
  using ChatClient::ChatClient;
  // A test may put the output into a given state first.
  using ChatClient::mutableOutput;

  // The calls without the idle marks.
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const std::string& call : calls) {
      if (call != "idle") events.push_back(call);
    }
    return events;
  }

  void OnIdle() override {
    calls.push_back("idle");
    waiting.push_back(output().Waiting());
    ChatClient::OnIdle();
  }
  int OnTalk(const std::string& speaker, std::string& text,
             int whispered) override {
    calls.push_back(
        Format("OnTalk %s|%d|%s", speaker.c_str(), whispered, text.c_str()));
    waiting.push_back(output().Waiting());
    return ChatClient::OnTalk(speaker, text, whispered);
  }

#define VEX_RECORD_EVENT(Operation)                                        \
  int Operation(const std::string& name, int32_t flags, std::string& text) \
      override {                                                           \
    Record(#Operation, name, flags, text);                                 \
    return ChatClient::Operation(name, flags, text);                       \
  }
  VEX_RECORD_EVENT(OnUserShown)
  VEX_RECORD_EVENT(OnUserJoined)
  VEX_RECORD_EVENT(OnUserFlags)
  VEX_RECORD_EVENT(OnUserLeft)
  VEX_RECORD_EVENT(OnChannelTalk)
  VEX_RECORD_EVENT(OnBroadcast)
  VEX_RECORD_EVENT(OnChannel)
  VEX_RECORD_EVENT(OnWhisper)
  VEX_RECORD_EVENT(OnWhisperSent)
  VEX_RECORD_EVENT(OnEmote)
  VEX_RECORD_EVENT(OnChannelFull)
  VEX_RECORD_EVENT(OnChannelMissing)
  VEX_RECORD_EVENT(OnChannelRestricted)
  VEX_RECORD_EVENT(OnInfo)
  VEX_RECORD_EVENT(OnError)
  VEX_RECORD_EVENT(OnUniqueName)
#undef VEX_RECORD_EVENT

  std::vector<std::string> calls;
  // Lines waiting in the output queue at each call.
  std::vector<int> waiting;

 private:
  void Record(const char* operation, const std::string& name, int32_t flags,
              const std::string& text) {
    calls.push_back(Format("%s %s|%x|%s", operation, name.c_str(),
                           static_cast<unsigned>(flags), text.c_str()));
    waiting.push_back(output().Waiting());
  }
};

// What a plain client takes of the configuration.
inline Settings ClientSettings(std::string server, std::string userName = "",
                               std::string password = "",
                               std::string homeChannel = "") {
  Settings settings;
  settings.server = std::move(server);
  settings.userName = std::move(userName);
  settings.password = std::move(password);
  settings.homeChannel = std::move(homeChannel);
  return settings;
}

// A RecordingClient on the fake platform with its log in a scratch
// directory.
class ClientTest : public ::testing::Test {
 protected:
  ClientTest() {
    logPath = dir.File("Vex.log");
    client.OpenLog(logPath.c_str());
  }

  // Gives the client an open fake connection that plays `steps`.
  FakeConnection& ConnectClient(std::vector<Step> steps = {}) {
    connection = &platform.AddConnection(std::move(steps));
    client.Connect();
    return *connection;
  }

  // The log's messages, without their time stamps and line ends.
  std::vector<std::string> LogMessages() const {
    std::vector<std::string> messages;
    const std::string text = ReadFile(logPath);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      // "Mon Dec 07 09:05:03 2026 " is 25 characters.
      messages.push_back(line.size() >= 25 ? line.substr(25) : line);
      start = end + 2;
    }
    return messages;
  }

  TempDir dir;
  FakePlatform platform;
  RecordingClient client{platform};
  std::string logPath;
  FakeConnection* connection = nullptr;
};

}  // namespace vex::testing

#endif  // VEX_TESTS_SUPPORT_RECORDING_CLIENT_H_
