#ifndef VEX_SANDBOX_TESTS_GATEWAY_HARNESS_H_
#define VEX_SANDBOX_TESTS_GATEWAY_HARNESS_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gateway.h"

namespace sandbox::testing {

// A gateway with helpers to log clients in and to read, per client, the
// lines it was sent. Every line is checked to end in CR LF with no other
// line break in it; the helpers return lines without their CR LF.
class GatewayHarness {
 public:
  explicit GatewayHarness(Accounts accounts = Accounts())
      : gateway_(std::move(accounts)) {}

  Gateway& gateway() { return gateway_; }

  // A connected client whose banner has been read.
  ClientId Connect();
  // A client logged in the way the bot does it: 0x03, 0x04, name, password.
  ClientId LogIn(const std::string& name, const std::string& password = "pw");
  // A logged-in client that has joined `channel`; everything it and the
  // others were sent so far has been read.
  ClientId Enter(const std::string& name, const std::string& channel = "Main");

  void Send(ClientId id, const std::string& line) {
    gateway_.Receive(id, line);
  }

  // The lines sent to `id` since the last call.
  std::vector<std::string> Lines(ClientId id);
  bool Closed(ClientId id);
  std::vector<std::string> Transcript();
  std::vector<Heard> TakeHeard() { return gateway_.TakeHeard(); }
  // Reads and forgets everything sent so far.
  void Discard();

 private:
  void Collect();

  Gateway gateway_;
  std::map<ClientId, std::vector<std::string>> lines_;
  std::set<ClientId> closed_;
  std::vector<std::string> transcript_;
};

}  // namespace sandbox::testing

#endif  // VEX_SANDBOX_TESTS_GATEWAY_HARNESS_H_
