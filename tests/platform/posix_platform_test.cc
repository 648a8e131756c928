// The real platform's connection: the socket options that keep a dead link
// from going unnoticed.

#include "platform/posix_platform.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace vex {
namespace {

int Option(int sock, int level, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  EXPECT_EQ(getsockopt(sock, level, name, &value, &length), 0);
  return value;
}

TEST(PosixPlatformTest, ConnectionsProbeADeadLinkWithinThreeMinutes) {
  PosixPlatform platform;
  const int sock = platform.OpenSocket();
  ASSERT_GE(sock, 0);
  EXPECT_NE(Option(sock, SOL_SOCKET, SO_KEEPALIVE), 0);
  const int idle = Option(sock, IPPROTO_TCP, TCP_KEEPIDLE);
  const int interval = Option(sock, IPPROTO_TCP, TCP_KEEPINTVL);
  const int probes = Option(sock, IPPROTO_TCP, TCP_KEEPCNT);
  EXPECT_LE(idle + interval * probes, 180);
  EXPECT_GT(probes, 1);
  // Data the peer never acknowledges gives up as soon.
  const int unacknowledged = Option(sock, IPPROTO_TCP, TCP_USER_TIMEOUT);
  EXPECT_GT(unacknowledged, 0);
  EXPECT_LE(unacknowledged, 180'000);
  platform.CloseSocket(sock);
}

}  // namespace
}  // namespace vex
