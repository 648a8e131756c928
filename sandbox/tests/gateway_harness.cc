#include "gateway_harness.h"

#include <gtest/gtest.h>

#include <utility>

namespace sandbox::testing {

ClientId GatewayHarness::Connect() {
  const ClientId id = gateway_.Connect();
  Lines(id);
  return id;
}

ClientId GatewayHarness::LogIn(const std::string& name,
                               const std::string& password) {
  const ClientId id = Connect();
  gateway_.Receive(id, "\x03\x04" + name + "\r");
  gateway_.Receive(id, password + "\r");
  Lines(id);
  return id;
}

ClientId GatewayHarness::Enter(const std::string& name,
                               const std::string& channel) {
  const ClientId id = LogIn(name);
  gateway_.Receive(id, "/join " + channel);
  Discard();
  return id;
}

std::vector<std::string> GatewayHarness::Lines(ClientId id) {
  Collect();
  return std::exchange(lines_[id], {});
}

bool GatewayHarness::Closed(ClientId id) {
  Collect();
  return closed_.count(id) > 0;
}

std::vector<std::string> GatewayHarness::Transcript() {
  Collect();
  return std::exchange(transcript_, {});
}

void GatewayHarness::Discard() {
  Collect();
  lines_.clear();
  transcript_.clear();
  gateway_.TakeHeard();
}

void GatewayHarness::Collect() {
  for (Delivery& delivery : gateway_.TakeDeliveries()) {
    const std::string& line = delivery.line;
    EXPECT_GE(line.size(), 2u) << "a line without its end";
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << line;
    std::string body = line.substr(0, line.size() - 2);
    EXPECT_EQ(body.find_first_of("\r\n"), std::string::npos) << line;
    lines_[delivery.to].push_back(std::move(body));
  }
  for (ClientId id : gateway_.TakeClosures()) closed_.insert(id);
  for (std::string& line : gateway_.TakeTranscript()) {
    transcript_.push_back(std::move(line));
  }
}

}  // namespace sandbox::testing
