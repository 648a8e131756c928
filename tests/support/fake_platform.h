#ifndef VEX_TESTS_SUPPORT_FAKE_PLATFORM_H_
#define VEX_TESTS_SUPPORT_FAKE_PLATFORM_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vex::testing {

// One scripted step of a connection, seen from the bot's receive loop.
struct Step {
  enum Kind { kBytes, kIdle, kEnd, kReceiveError, kWaitError } kind;
  std::string bytes;  // for kBytes
  int value = 0;      // result for the two error kinds
};

inline Step Bytes(std::string bytes) {
  return {Step::kBytes, std::move(bytes)};
}
// A wait that runs out: the clocks move on by the wait's length.
inline Step Idle() { return {Step::kIdle, {}}; }
// The server closes the connection.
inline Step End() { return {Step::kEnd, {}}; }
inline Step ReceiveError(int value = -1) {
  return {Step::kReceiveError, {}, value};
}
inline Step WaitError(int value = -1) { return {Step::kWaitError, {}, value}; }

// What the fake server of one connection does and what it was sent.
struct FakeConnection {
  bool accept = true;      // false: connect fails
  std::deque<Step> steps;  // when empty, the server closes the connection
  std::string sent;        // every byte the bot wrote
  int sock = -1;
  bool closed = false;
  int receives = 0;
  // Receive hands out at most this many bytes per call (0: no limit).
  size_t chunk = 0;
};

// A platform of scripted connections and hand-driven clocks. Nothing sleeps:
// SleepSeconds and waits that run out move the clocks instead.
class FakePlatform : public Platform {
 public:
  FakePlatform();

  // --- Scripting ---------------------------------------------------------
  // Adds a connection that the next connect attempt gets.
  FakeConnection& AddConnection(std::vector<Step> steps = {});
  // Adds a connection attempt that fails.
  void AddRefusal();
  void Advance(int64_t seconds);
  // Sets the local wall-clock time (the fake's local time is UTC).
  void SetWallClock(int year, int month, int day, int hour, int minute,
                    int second);

  // --- What happened ----------------------------------------------------
  std::vector<std::unique_ptr<FakeConnection>> connections;
  std::vector<int> sleeps;
  std::vector<std::string> lookups;
  std::vector<uint32_t> connectAddresses;
  std::vector<uint16_t> connectPorts;
  int openSockets = 0;
  int socketsOpened = 0;
  bool cleanedUp = false;
  int memoryReleases = 0;
  // What RunsAsRoot and MayWriteIn answer.
  bool runsAsRoot = false;
  std::set<std::string> readOnlyDirectories;
  // The connection the bot is using now, or null.
  FakeConnection* Current();
  // Everything sent on every connection, in order.
  std::string AllSent() const;

  // --- Knobs ------------------------------------------------------------
  int startResult = 0;
  uint16_t grantedVersion = 0;  // 0: grant what was asked for
  bool openFails = false;
  std::map<std::string, uint32_t> hosts;
  // What FailureReason says.
  std::string failureReason = "Connection refused";
  int64_t monotonic = 100000;
  int64_t wall = 0;
  int waitSeconds = 1;  // how far an Idle step moves the clocks
  // Signals caught and not yet taken.
  Signals pendingSignals;
  // A signal that arrives one second into the next sleep (or at its end, if
  // it is shorter), which then ends early, as the real sleep does.
  std::optional<Signals> signalInNextSleep;

  // --- Platform ---------------------------------------------------------
  int StartSocketLibrary(uint16_t requested, uint16_t* granted) override;
  void CleanupSocketLibrary() override;
  uint32_t DottedAddress(const std::string& text) override;
  bool LookupHost(const std::string& host, uint32_t* address) override;
  int OpenSocket() override;
  int ConnectSocket(int sock, uint32_t address, uint16_t port) override;
  std::string FailureReason() override { return failureReason; }
  bool SendAll(int sock, const char* data, size_t length) override;
  int WaitForInput(int sock, int seconds) override;
  long Receive(int sock, char* buffer, size_t capacity) override;
  void CloseSocket(int sock) override;
  void SleepSeconds(int seconds) override;
  Signals TakeSignals() override;
  void ReleaseFreeMemory() override { ++memoryReleases; }
  bool RunsAsRoot() override { return runsAsRoot; }
  bool MayWriteIn(const std::string& directory) override {
    return !readOnlyDirectories.contains(directory);
  }
  int64_t MonotonicSeconds() override { return monotonic; }
  int64_t WallSeconds() override { return wall; }
  std::tm LocalTime(int64_t wallSeconds) override;

 private:
  FakeConnection* BySocket(int sock);

  std::deque<FakeConnection*> waiting_;  // not yet connected to
  int nextSocket_ = 10;
};

}  // namespace vex::testing

#endif  // VEX_TESTS_SUPPORT_FAKE_PLATFORM_H_
