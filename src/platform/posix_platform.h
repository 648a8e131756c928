#ifndef VEX_PLATFORM_POSIX_PLATFORM_H_
#define VEX_PLATFORM_POSIX_PLATFORM_H_

#include "platform/platform.h"

namespace vex {

// The real platform: BSD sockets, nanosleep and the system clocks.
class PosixPlatform : public Platform {
 public:
  // Catches SIGHUP, SIGTERM and SIGINT for TakeSignals; the handlers only
  // note the signal. SIGHUP then no longer ends the process, so a bot
  // started by hand outlives its terminal. A SIGTERM or SIGINT that
  // TakeSignals has not taken half a second later ends the process as if
  // it were not caught, so that a stop always works, whatever the bot is
  // busy with.
  static void CatchSignals();
  int StartSocketLibrary(uint16_t requested, uint16_t* granted) override;
  void CleanupSocketLibrary() override;
  uint32_t DottedAddress(const std::string& text) override;
  bool LookupHost(const std::string& host, uint32_t* address) override;
  int OpenSocket() override;
  int ConnectSocket(int sock, uint32_t address, uint16_t port) override;
  std::string FailureReason() override { return failureReason_; }
  bool SendAll(int sock, const char* data, size_t length) override;
  int WaitForInput(int sock, int seconds) override;
  long Receive(int sock, char* buffer, size_t capacity) override;
  void CloseSocket(int sock) override;
  void SleepSeconds(int seconds) override;
  Signals TakeSignals() override;
  void ReleaseFreeMemory() override;
  bool RunsAsRoot() override;
  bool MayWriteIn(const std::string& directory) override;
  int64_t MonotonicSeconds() override;
  int64_t WallSeconds() override;
  std::tm LocalTime(int64_t wallSeconds) override;

 private:
  std::string failureReason_;
};

}  // namespace vex

#endif  // VEX_PLATFORM_POSIX_PLATFORM_H_
