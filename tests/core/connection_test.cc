// The connection to the server: where it goes, and why it failed.

#include "core/connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "support/fake_platform.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;

TEST(ConnectionTest, OpensToTheServerOnTheFixedPort) {
  struct Case {
    const char* server;
    const char* address;
    bool looksUp;
  };
  const Case kCases[] = {
      {"10.0.0.7", "10.0.0.7", false},
      {"chat.example", "192.0.2.5", true},
  };
  for (const Case& c : kCases) {
    FakePlatform platform;
    platform.hosts["chat.example"] = inet_addr("192.0.2.5");
    platform.AddConnection();
    Connection connection(platform);
    connection.SetServer(c.server);
    platform.monotonic = 777;
    ASSERT_TRUE(connection.Open()) << connection.failure();
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_EQ(connection.connectedAt(), 777);
    ASSERT_EQ(platform.connectAddresses.size(), 1u);
    EXPECT_EQ(platform.connectAddresses[0], inet_addr(c.address)) << c.server;
    EXPECT_EQ(platform.connectPorts[0], Connection::kPort);
    EXPECT_EQ(platform.lookups.size(), c.looksUp ? 1u : 0u) << c.server;
    connection.Send("hello\r\n");
    EXPECT_EQ(platform.connections[0]->sent, "hello\r\n");
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(platform.openSockets, 0);
    // Closed, it sends nothing.
    connection.Send("more\r\n");
    EXPECT_EQ(platform.connections[0]->sent, "hello\r\n");
  }
}

TEST(ConnectionTest, AFailedStepSaysWhyAndLeavesNoSocketOpen) {
  struct Case {
    const char* server;
    bool openFails;
    bool refused;
    const char* failure;
  };
  const Case kCases[] = {
      {"nowhere.example", false, false,
       "Cannot find the server \"nowhere.example\": Connection refused"},
      {"chat.example:6112", false, false,
       "Cannot find the server \"chat.example:6112\": Connection refused "
       "(the port is always 6112: give the host name alone)"},
      {"10.0.0.7", true, false, "Cannot open a socket: Connection refused"},
      {"10.0.0.7", false, true,
       "Cannot connect to 10.0.0.7 port 6112: Connection refused"},
  };
  for (const Case& c : kCases) {
    FakePlatform platform;
    platform.openFails = c.openFails;
    if (c.refused) platform.AddRefusal();
    Connection connection(platform);
    connection.SetServer(c.server);
    EXPECT_FALSE(connection.Open()) << c.server;
    EXPECT_EQ(connection.failure(), c.failure);
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(platform.openSockets, 0) << c.server;
  }
}

TEST(ConnectionTest, ANewConnectionStartsWithAnEmptyLineBuffer) {
  FakePlatform platform;
  platform.AddConnection({testing::Bytes("half a li")});
  platform.AddConnection({testing::Bytes("2010 NAME Robo\n")});
  Connection connection(platform);
  connection.SetServer("10.0.0.7");
  ASSERT_TRUE(connection.Open());
  EXPECT_EQ(connection.Receive(), 9);
  EXPECT_EQ(connection.lines().Unfinished(), "half a li");
  connection.Close();
  ASSERT_TRUE(connection.Open());
  EXPECT_EQ(connection.lines().Unfinished(), "");
  EXPECT_EQ(connection.Receive(), 15);
  EXPECT_EQ(std::string(connection.lines().NextLine()), "2010 NAME Robo");
}

}  // namespace
}  // namespace vex
