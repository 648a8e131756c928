/*
 * Stands in for the network, the clocks and the signals, so that a bot runs without real sockets
 * or waiting. A test queues connections, each with a script of steps; ConnectSocket hands them out
 * in the order added, and WaitForInput and Receive then work through the steps from the front.
 * Both clocks move together through Advance, which a test calls directly and a fake wait or sleep
 * calls in place of real waiting. What the bot sends, looks up and sleeps is recorded for the test
 * to check.
 */
#include "support/fake_platform.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace vex::testing {

FakePlatform::FakePlatform() { SetWallClock(2026, 12, 7, 9, 5, 3); }

FakeConnection& FakePlatform::AddConnection(std::vector<Step> steps) {
  auto connection = std::make_unique<FakeConnection>();
  connection->steps.assign(steps.begin(), steps.end());
  // This is a plain pointer to the object the unique_ptr below takes over; it stays valid when the
  // vector grows.
  waiting_.push_back(connection.get());
  connections.push_back(std::move(connection));
  return *connections.back();
}

void FakePlatform::AddRefusal() { AddConnection().accept = false; }

void FakePlatform::Advance(int64_t seconds) {
  monotonic += seconds;
  wall += seconds;
}

void FakePlatform::SetWallClock(int year, int month, int day, int hour,
                                int minute, int second) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  // timegm reads the fields as UTC and LocalTime uses gmtime_r, so the times shown do not depend
  // on the machine's time zone.
  wall = static_cast<int64_t>(timegm(&when));
}

FakeConnection* FakePlatform::Current() {
  for (auto& connection : connections) {
    if (connection->sock != -1 && !connection->closed) return connection.get();
  }
  return nullptr;
}

std::string FakePlatform::AllSent() const {
  std::string all;
  for (const auto& connection : connections) all += connection->sent;
  return all;
}

int FakePlatform::StartSocketLibrary(uint16_t requested, uint16_t* granted) {
  *granted = grantedVersion == 0 ? requested : grantedVersion;
  return startResult;
}

void FakePlatform::CleanupSocketLibrary() { cleanedUp = true; }

uint32_t FakePlatform::DottedAddress(const std::string& text) {
  return inet_addr(text.c_str());
}

bool FakePlatform::LookupHost(const std::string& host, uint32_t* address) {
  lookups.push_back(host);
  auto found = hosts.find(host);
  if (found == hosts.end()) return false;
  *address = found->second;
  return true;
}

int FakePlatform::OpenSocket() {
  if (openFails) return -1;
  ++openSockets;
  ++socketsOpened;
  return nextSocket_++;
}

int FakePlatform::ConnectSocket(int sock, uint32_t address, uint16_t port) {
  connectAddresses.push_back(address);
  connectPorts.push_back(port);
  if (waiting_.empty()) return -1;  // nobody listens
  FakeConnection* connection = waiting_.front();
  // A refused connection is used up as well, so the next attempt meets the next one in the queue.
  waiting_.pop_front();
  if (!connection->accept) return -1;
  connection->sock = sock;
  return 0;
}

FakeConnection* FakePlatform::BySocket(int sock) {
  for (auto& connection : connections) {
    if (connection->sock == sock && !connection->closed) {
      return connection.get();
    }
  }
  return nullptr;
}

bool FakePlatform::SendAll(int sock, const char* data, size_t length) {
  FakeConnection* connection = BySocket(sock);
  if (connection == nullptr) return false;
  connection->sent.append(data, length);
  return true;
}

int FakePlatform::WaitForInput(int sock, int seconds) {
  FakeConnection* connection = BySocket(sock);
  if (connection == nullptr) return -1;
  // An empty script means the peer has closed: input is reported as ready and Receive then returns
  // 0.
  if (connection->steps.empty()) return 1;  // the end of the stream is ready
  Step& step = connection->steps.front();
  switch (step.kind) {
    case Step::kIdle:
      connection->steps.pop_front();
      Advance(std::min(seconds, waitSeconds));
      return 0;
    case Step::kWaitError: {
      int value = step.value;
      connection->steps.pop_front();
      return value;
    }
    // Bytes, a receive error or the end stay in front for Receive to take.
    default:
      return 1;
  }
}

long FakePlatform::Receive(int sock, char* buffer, size_t capacity) {
  FakeConnection* connection = BySocket(sock);
  if (connection == nullptr) return -1;
  ++connection->receives;
  if (connection->steps.empty()) return 0;
  Step& step = connection->steps.front();
  switch (step.kind) {
    case Step::kBytes: {
      size_t n = std::min(capacity, step.bytes.size());
      // `chunk` splits what a script wrote as one piece: 10 bytes with a chunk of 4 arrive as 4, 4
      // and 2, the rest staying in the step meanwhile.
      if (connection->chunk != 0) n = std::min(n, connection->chunk);
      std::memcpy(buffer, step.bytes.data(), n);
      step.bytes.erase(0, n);
      if (step.bytes.empty()) connection->steps.pop_front();
      return static_cast<long>(n);
    }
    case Step::kReceiveError: {
      int value = step.value;
      connection->steps.pop_front();
      return value;
    }
    case Step::kEnd:
      connection->steps.pop_front();
      return 0;
    default:
      return 0;
  }
}

void FakePlatform::CloseSocket(int sock) {
  // Counted down even when no connection matches, since a socket whose connect was refused was
  // counted when it was opened.
  --openSockets;
  FakeConnection* connection = BySocket(sock);
  if (connection != nullptr) connection->closed = true;
}

void FakePlatform::SleepSeconds(int seconds) {
  sleeps.push_back(seconds);
  if (signalInNextSleep) {
    // The signal cuts the sleep to at most one second, but `sleeps` keeps the length asked for.
    // The reset below makes it act on a single sleep.
    Advance(std::min(seconds, 1));
    pendingSignals.hangUp |= signalInNextSleep->hangUp;
    pendingSignals.stop |= signalInNextSleep->stop;
    signalInNextSleep.reset();
    return;
  }
  Advance(seconds);
}

Platform::Signals FakePlatform::TakeSignals() {
  const Signals taken = pendingSignals;
  pendingSignals = {};
  return taken;
}

std::tm FakePlatform::LocalTime(int64_t wallSeconds) {
  std::time_t when = static_cast<std::time_t>(wallSeconds);
  std::tm local{};
  gmtime_r(&when, &local);
  return local;
}

}  // namespace vex::testing
