// A link that dies without a word: the server of this gateway never speaks
// to an idle client and never drops one, so only TCP's keep-alive probes can
// tell. The bot runs in a network namespace of its own, joined to the
// server by a virtual link that the test cuts; the bot must notice within
// about three minutes and connect again once the link is back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/e2e_support.h"

namespace vex::fault {
namespace {

using e2e::BasicConfig;
using e2e::BotProcess;
using e2e::Clock;
using e2e::kPromptly;
using e2e::Printable;
using e2e::ScriptedServer;
using std::chrono::seconds;

bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A namespace with one end of a veth pair; the other end stays here.
class VirtualLink {
 public:
  VirtualLink() {
    const int n = static_cast<int>(getpid() % 250) + 1;
    suffix_ = std::to_string(getpid());
    ns_ = "vexdl" + suffix_;
    here_ = "vdl" + suffix_ + "a";
    there_ = "vdl" + suffix_ + "b";
    serverAddress_ = "10.213." + std::to_string(n) + ".1";
    const std::string botAddress = "10.213." + std::to_string(n) + ".2";
    ok_ = Run("ip netns add " + ns_) &&
          Run("ip link add " + here_ + " type veth peer name " + there_) &&
          Run("ip link set " + there_ + " netns " + ns_) &&
          Run("ip addr add " + serverAddress_ + "/30 dev " + here_) &&
          Run("ip link set " + here_ + " up") &&
          Run("ip netns exec " + ns_ + " ip addr add " + botAddress +
              "/30 dev " + there_) &&
          Run("ip netns exec " + ns_ + " ip link set " + there_ + " up") &&
          Run("ip netns exec " + ns_ + " ip link set lo up");
  }
  ~VirtualLink() {
    Run("ip link del " + here_);
    Run("ip netns del " + ns_);
  }

  bool ok() const { return ok_; }
  const std::string& serverAddress() const { return serverAddress_; }
  const std::string& ns() const { return ns_; }
  // Packets in either direction vanish; nobody is told.
  bool Cut() { return Run("ip link set " + here_ + " down"); }
  bool Mend() { return Run("ip link set " + here_ + " up"); }

 private:
  std::string suffix_, ns_, here_, there_, serverAddress_;
  bool ok_ = false;
};

TEST(DeadLinkTest, TheBotNoticesADeadLinkAndReconnects) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  VirtualLink link;
  if (!link.ok()) GTEST_SKIP() << "no network namespaces on this machine";
  ScriptedServer server(link.serverAddress());
  ASSERT_TRUE(server.listening()) << server.error();
  BotProcess bot;
  bot.WriteFile("Vex.cfg", BasicConfig(link.serverAddress()));
  bot.WriteFile("users.lst", "");
  ASSERT_TRUE(bot.Start({"ip", "netns", "exec", link.ns()})) << bot.error();

  ASSERT_TRUE(server.WaitForConnections(1, kPromptly)) << Printable(bot.Log());
  ASSERT_TRUE(server.ConfirmLogin(0));
  ASSERT_TRUE(server.WaitForText(0, "/join Main\r\n", kPromptly));
  ASSERT_TRUE(server.SendLines(0, {"1007 CHANNEL \"Main\""}));
  ASSERT_TRUE(bot.WaitForLog("SendNow(): /join Main", kPromptly));

  ASSERT_TRUE(link.Cut());
  const auto cut = Clock::now();
  // A minute of silence, then five probes 20 seconds apart: 160 seconds.
  ASSERT_TRUE(bot.WaitForLog("recv() returned -1", seconds(200)))
      << Printable(bot.Log());
  const auto noticed = Clock::now() - cut;
  EXPECT_GE(noticed, seconds(150));
  std::printf("[dead link] noticed after %.0f s\n",
              std::chrono::duration<double>(noticed).count());

  ASSERT_TRUE(link.Mend());
  ASSERT_TRUE(server.WaitForConnections(2, seconds(150)))
      << Printable(bot.Log());
  ASSERT_TRUE(server.ConfirmLogin(1));
  EXPECT_TRUE(server.WaitForText(1, "/join Main\r\n", kPromptly));
}

}  // namespace
}  // namespace vex::fault
