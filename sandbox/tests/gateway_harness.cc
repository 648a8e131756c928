/*
 * Runs a Gateway in memory and sorts what it sends by client. Collect moves deliveries, closures
 * and transcript lines out of the gateway into the harness's buffers, and the readers call it
 * before they look, so reading one client does not lose another's bytes.
 */
#include "gateway_harness.h"

#include <gtest/gtest.h>

#include <utility>

namespace sandbox::testing {

GatewaySettings WithoutFloodLimit() {
  GatewaySettings settings;
  settings.flood_limit = false;
  return settings;
}

ClientId GatewayHarness::Connect() {
  const ClientId id = gateway_.Connect();
  gateway_.LineClient(id);
  Bytes(id);
  return id;
}

ClientId GatewayHarness::LogIn(const std::string& name,
                               const std::string& password) {
  const ClientId id = Connect();
  Send(id, name);
  Send(id, password);
  Bytes(id);
  // Drops the told lines of all clients, not just this one. The transcript stays, and tests read
  // the login from it.
  gateway_.TakeTold();
  return id;
}

ClientId GatewayHarness::Enter(const std::string& name,
                               const std::string& channel) {
  const ClientId id = LogIn(name);
  Send(id, "/join " + channel);
  Discard();
  return id;
}

std::vector<std::string> GatewayHarness::Lines(ClientId id) {
  Collect();
  std::string& bytes = bytes_[id];
  std::vector<std::string> lines;
  size_t start = 0;
  // With "a\r\nPass" buffered, this yields "a" and moves start to 3; the erase below then leaves
  // "Pass" for Bytes.
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    std::string line = bytes.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    lines.push_back(std::move(line));
  }
  bytes.erase(0, start);
  return lines;
}

std::string GatewayHarness::Bytes(ClientId id) {
  Collect();
  return std::exchange(bytes_[id], {});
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
  bytes_.clear();
  // closed_ is kept, so Closed still answers for earlier closures.
  transcript_.clear();
  gateway_.TakeHeard();
  gateway_.TakeTold();
}

void GatewayHarness::Collect() {
  for (Delivery& delivery : gateway_.TakeDeliveries()) {
    // Appended, since a client may have unread bytes from before.
    bytes_[delivery.to] += delivery.bytes;
  }
  for (ClientId id : gateway_.TakeClosures()) closed_.insert(id);
  for (std::string& line : gateway_.TakeTranscript()) {
    transcript_.push_back(std::move(line));
  }
}

}  // namespace sandbox::testing
