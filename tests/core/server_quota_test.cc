// Keeping under the server's flood limit: what a line weighs, how long the
// units count, and a bot that never passes the limit whatever it is asked
// to send.

#include "core/server_quota.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/recording_client.h"

namespace vex {
namespace {

using ::vex::testing::ClientTest;

// The real server's defaults.
constexpr ServerQuota kQuota{4, 5, 40, 160};

TEST(ServerQuotaTest, AStartedUnitOfFortyCharactersWeighsOneAnEmoteTwice) {
  struct Case {
    std::string line;
    int weight;
  };
  const Case kCases[] = {
      {"hi\r\n", 1},
      {std::string(40, 'x') + "\r\n", 1},
      {std::string(41, 'x') + "\r\n", 2},
      {std::string(40, 'x') + "\n", 1},
      {std::string(160, 'x'), 4},
      {"\r\n", 0},
      {"/me waves\r\n", 2},
      {"/ME waves\r\n", 2},
      {"/emote waves\r\n", 2},
      {"/me\r\n", 2},
      {"/meet Ann\r\n", 1},
      {"/me " + std::string(76, 'x') + "\r\n", 4},
      {"/me " + std::string(77, 'x') + "\r\n", 6},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(kQuota.Weight(c.line), c.weight) << c.line;
  }
  EXPECT_EQ(ServerQuota{}.Weight("anything\r\n"), 0);
}

TEST(ServerQuotaTest, LinesAreCutToWhatTheQuotaCanEverLetThrough) {
  struct Case {
    ServerQuota quota;
    std::string line;
    bool fits;
    std::string after;
  };
  const std::string x200(200, 'x');
  const Case kCases[] = {
      {kQuota, x200 + "\r\n", true, std::string(160, 'x') + "\r\n"},
      {kQuota, x200 + "\n", true, std::string(160, 'x') + "\n"},
      {kQuota, "short\r\n", true, "short\r\n"},
      // An emote counts twice: 80 characters are the most that pass.
      {kQuota, "/me " + x200 + "\r\n", true,
       "/me " + std::string(76, 'x') + "\r\n"},
      {ServerQuota{1, 5, 40, 160}, "/me waves\r\n", false, "/me waves\r\n"},
      {ServerQuota{}, x200 + "\r\n", true, x200 + "\r\n"},
  };
  for (const Case& c : kCases) {
    std::string line = c.line;
    EXPECT_EQ(FitLineToQuota(c.quota, line), c.fits) << c.line;
    EXPECT_EQ(line, c.after);
  }
}

TEST(ServerQuotaTest, UnitsCountForTheWindowAndOneSecondMore) {
  QuotaLedger ledger;
  EXPECT_TRUE(ledger.Allows(kQuota, 4, 100));
  ledger.Book(3, 100);
  EXPECT_TRUE(ledger.Allows(kQuota, 1, 100));
  EXPECT_FALSE(ledger.Allows(kQuota, 2, 100));
  ledger.Book(1, 101);
  EXPECT_FALSE(ledger.Allows(kQuota, 1, 105));
  // The server counts whole seconds; a second of margin keeps clear of it.
  EXPECT_TRUE(ledger.Allows(kQuota, 3, 106));
  EXPECT_FALSE(ledger.Allows(kQuota, 4, 106));
  EXPECT_TRUE(ledger.Allows(kQuota, 4, 107));
  EXPECT_TRUE(ledger.Allows(ServerQuota{}, 1000, 107));
}

class QuotaPacingTest : public ClientTest {
 protected:
  QuotaPacingTest() {
    ConnectClient();
    Configure(kQuota);
  }

  // The quota, and the account of `userName` and `password`.
  void Configure(const ServerQuota& quota, std::string userName = "",
                 std::string password = "") {
    Settings settings =
        testing::ClientSettings("", std::move(userName), std::move(password));
    settings.quota = quota;
    client.ApplySettings(settings);
  }

  // Lets `seconds` pass one at a time, flushing as the receive loop does,
  // and notes how many units leave in each second.
  void Run(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      platform.Advance(1);
      client.FlushQueue();
      Note();
    }
  }

  void Note() {
    const std::string& sent = connection->sent;
    for (size_t end; (end = sent.find('\n', seen_)) != std::string::npos;) {
      unitsAt_[platform.monotonic] +=
          kQuota.Weight(sent.substr(seen_, end + 1 - seen_));
      seen_ = end + 1;
    }
  }

  // The most units the server saw within any window of 5 whole seconds.
  int WorstWindow() const {
    int worst = 0;
    for (const auto& [start, units] : unitsAt_) {
      int total = 0;
      for (auto it = unitsAt_.lower_bound(start);
           it != unitsAt_.end() && it->first < start + 5; ++it) {
        total += it->second;
      }
      worst = std::max(worst, total);
    }
    return worst;
  }

  std::map<int64_t, int> unitsAt_;
  size_t seen_ = 0;
};

TEST_F(QuotaPacingTest, ABurstOfAnswersNeverPassesTheServersLimit) {
  // Four 85-character replies at the bot's own pace broke the real server's
  // limit; with the quota they leave slower and every one passes.
  const std::string reply(85 - 2 - 7, 'r');
  for (int i = 0; i < 4; ++i) {
    client.Reply(1, "Owner", "%s%d\r\n", reply.c_str(), i);
    Note();
  }
  for (int i = 0; i < 6; ++i) {
    client.Send("/me nods %d\r\n", i);
    client.Send("short %d\r\n", i);
    Note();
  }
  Run(120);
  EXPECT_EQ(client.output().Waiting(), 0);
  EXPECT_LE(WorstWindow(), 4);
  int total = 0;
  for (const auto& [second, units] : unitsAt_) total += units;
  EXPECT_EQ(total, 4 * 3 + 6 * 2 + 6 * 1);
}

TEST_F(QuotaPacingTest, TheLoginIsNeitherCountedNorCut) {
  const std::string userName(120, 'u');
  const std::string password(120, 'p');
  Configure(kQuota, userName, password);
  client.Logon();
  EXPECT_EQ(connection->sent,
            "\x03\x04" + userName + "\r\n" + password + "\r\n");
  // All four units are still free for the first line after the login.
  platform.Advance(10);
  client.Send("%s\r\n", std::string(160, 'x').c_str());
  EXPECT_TRUE(
      connection->sent.ends_with("\n" + std::string(160, 'x') + "\r\n"));
}

TEST_F(QuotaPacingTest, WithoutAQuotaThePacingAloneDecides) {
  Configure(ServerQuota{});
  for (int i = 0; i < 3; ++i) {
    client.Send("/me %s\r\n", std::string(90, 'x').c_str());
  }
  // Two lines at once, as the pacing clock allows; the quota would allow
  // none of these long emotes.
  EXPECT_EQ(client.output().Waiting(), 1);
}

TEST_F(QuotaPacingTest, ALineNoQuotaCanPassIsDroppedAndLogged) {
  Configure(ServerQuota{1, 5, 40, 160});
  client.Send("/me waves\r\n");
  client.Send("hello\r\n");
  EXPECT_EQ(connection->sent, "hello\r\n");
  EXPECT_EQ(LogMessages().front(),
            "Dropped a line that the server's quota can never let through: "
            "/me waves");
}

}  // namespace
}  // namespace vex
