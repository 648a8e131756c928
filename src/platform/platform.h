#ifndef VEX_PLATFORM_PLATFORM_H_
#define VEX_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace vex {

// Everything the bot needs from the operating system: the socket library,
// one IPv4 TCP client connection, sleeping and the clocks. Abstract so that
// tests can replace the network and time with a scripted fake.
class Platform {
 public:
  virtual ~Platform() = default;

  // Starts the socket library, asking for `requested` (major version in the
  // low byte). Returns 0 on success and stores the version granted.
  virtual int StartSocketLibrary(uint16_t requested, uint16_t* granted) = 0;
  virtual void CleanupSocketLibrary() = 0;

  // Reads a dotted IPv4 address the way inet_addr does: an unparsable text
  // gives 0xFFFFFFFF. The result is in network byte order.
  virtual uint32_t DottedAddress(const std::string& text) = 0;
  // Looks a host name up; false when it cannot be resolved. The address is
  // the first IPv4 address of the host, in network byte order.
  virtual bool LookupHost(const std::string& host, uint32_t* address) = 0;

  // Opens a TCP socket with keep-alive probes, so that a link that dies
  // silently fails the connection within about three minutes; -1 on
  // failure.
  virtual int OpenSocket() = 0;
  // Connects `sock` to address:port; 0 on success.
  virtual int ConnectSocket(int sock, uint32_t address, uint16_t port) = 0;
  // Why the last LookupHost, OpenSocket or ConnectSocket that failed did,
  // in the system's words ("Connection refused").
  virtual std::string FailureReason() = 0;
  // Writes all of `data`, retrying partial writes and interrupted calls.
  // Never raises a signal. False when the connection cannot take the bytes;
  // the connection is then shut down so that the next wait reports it.
  virtual bool SendAll(int sock, const char* data, size_t length) = 0;
  // Waits up to `seconds` for input on `sock`: below 0 on failure, 0 when
  // the time ran out, above 0 when input (or the end of the stream) is ready.
  virtual int WaitForInput(int sock, int seconds) = 0;
  // Receives at most `capacity` bytes: the count, 0 at the end of the
  // stream, below 0 on failure.
  virtual long Receive(int sock, char* buffer, size_t capacity) = 0;
  virtual void CloseSocket(int sock) = 0;

  // Blocks the whole process; returns early, within about a second, when a
  // signal arrives that TakeSignals has not reported yet.
  virtual void SleepSeconds(int seconds) = 0;

  // The signals that asked something of the process since the last call.
  struct Signals {
    bool hangUp = false;  // SIGHUP: reopen the log, reload the user list
    bool stop = false;    // SIGTERM or SIGINT: end cleanly
  };
  virtual Signals TakeSignals() { return {}; }

  // Hands memory that the process no longer uses back to the system, after
  // a burst that needed much of it.
  virtual void ReleaseFreeMemory() {}

  // Whether the process has the super-user's rights, and whether it may
  // make files in `directory` (empty: the working directory): what the
  // owner's check looks at before the bot meets them.
  virtual bool RunsAsRoot() = 0;
  virtual bool MayWriteIn(const std::string& directory) = 0;

  // Whole seconds of a clock that never goes back; for pacing and flood
  // stamps.
  virtual int64_t MonotonicSeconds() = 0;
  // Whole seconds of the wall clock (the scale of time()).
  virtual int64_t WallSeconds() = 0;
  // The local broken-down time of a wall-clock value.
  virtual std::tm LocalTime(int64_t wallSeconds) = 0;

  // The 24 characters of ctime text for the current local time followed by
  // a line feed: "Mon Dec 07 09:05:03 2026\n". The day of the month always
  // has two digits.
  std::string CTimeText();
  // The local hour now, 0 to 23.
  int LocalHour();
};

// Formats a broken-down time as ctime text with English names, a two-digit
// day of the month and a final line feed.
std::string FormatCTime(const std::tm& when);

}  // namespace vex

#endif  // VEX_PLATFORM_PLATFORM_H_
