#ifndef VEX_SANDBOX_TESTS_GATEWAY_HARNESS_H_
#define VEX_SANDBOX_TESTS_GATEWAY_HARNESS_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gateway.h"

namespace sandbox::testing {

// Settings for most gateway tests: the flood limit would only get in the
// way of tests that send many lines at one made-up moment; its own tests
// turn it on.
GatewaySettings WithoutFloodLimit();

// A gateway with helpers to log clients in and to read, per client, what it
// was sent. Lines() returns whole lines without their CR LF and checks that
// no other line break hides inside; Bytes() returns everything unread, a
// prompt without a line end included.
class GatewayHarness {
 public:
  explicit GatewayHarness(Accounts accounts = Accounts(),
                          GatewaySettings settings = WithoutFloodLimit())
      : gateway_(std::move(accounts), std::move(settings)) {}

  Gateway& gateway() { return gateway_; }

  // A line client whose banner and prompt have been read.
  ClientId Connect();
  // A client logged in (name, password) and in the lobby, with everything
  // it was sent read.
  ClientId LogIn(const std::string& name, const std::string& password = "pw");
  // A logged-in client that has joined `channel`; everything it and the
  // others were sent so far has been read.
  ClientId Enter(const std::string& name, const std::string& channel = "Main");

  // Lines arrive at the time set last (milliseconds).
  void SetTime(Millis now) { now_ = now; }
  void Send(ClientId id, const std::string& line) {
    gateway_.Receive(id, line, now_);
  }

  // The whole lines sent to `id` since the last call; an unfinished line
  // (a prompt) stays for Bytes().
  std::vector<std::string> Lines(ClientId id);
  // Everything sent to `id` and not read yet, exactly as sent.
  std::string Bytes(ClientId id);
  bool Closed(ClientId id);
  std::vector<std::string> Transcript();
  std::vector<Heard> TakeHeard() { return gateway_.TakeHeard(); }
  std::vector<Heard> TakeTold() { return gateway_.TakeTold(); }
  // Reads and forgets everything sent so far.
  void Discard();

 private:
  void Collect();

  Gateway gateway_;
  Millis now_ = 0;
  std::map<ClientId, std::string> bytes_;
  std::set<ClientId> closed_;
  std::vector<std::string> transcript_;
};

}  // namespace sandbox::testing

#endif  // VEX_SANDBOX_TESTS_GATEWAY_HARNESS_H_
