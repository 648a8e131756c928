// What the bot expects of the server's answers: its own bans, requests
// with their claims and a pending join, followed by line id and the time a
// line left.

#include "moderation/server_expectations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vex {
namespace {

using Names = std::vector<std::string>;
using S = ServerExpectations;

TEST(ServerExpectationsTest, AnOwnBanIsLookedAtOnceItHasBeenOutLongEnough) {
  S expected;
  auto everyoneThere = [](const std::string&) { return true; };
  expected.BanOffered("Ann", 7, -1);
  // While the line waits, no time runs.
  EXPECT_EQ(expected.UntakenBans(1000, everyoneThere), Names{});
  expected.NoteSent(6, 100);
  EXPECT_EQ(expected.UntakenBans(1000, everyoneThere), Names{});
  expected.NoteSent(7, 100);
  EXPECT_EQ(expected.UntakenBans(100 + S::kBanTakesSeconds - 1, everyoneThere),
            Names{});
  EXPECT_EQ(expected.UntakenBans(100 + S::kBanTakesSeconds, everyoneThere),
            Names{"Ann"});
  // Looked at once only.
  EXPECT_EQ(expected.UntakenBans(1000, everyoneThere), Names{});
  EXPECT_TRUE(expected.Empty());

  // A user who left was banned: nothing to do, and nothing left to wait for.
  expected.BanOffered("Bob", 8, 200);
  EXPECT_EQ(expected.UntakenBans(300, [](const std::string&) { return false; }),
            Names{});
  EXPECT_TRUE(expected.Empty());
}

TEST(ServerExpectationsTest, OwnBansAreOncePerNameAndBounded) {
  S expected;
  expected.BanOffered("Ann", 1, 0);
  // The same name in another case is the same ban: the first line counts.
  expected.BanOffered("ANN", 2, 50);
  Names looked;
  auto note = [&](const std::string& name) {
    looked.push_back(name);
    return true;
  };
  EXPECT_EQ(expected.UntakenBans(S::kBanTakesSeconds, note), Names{"Ann"});
  EXPECT_EQ(looked, Names{"Ann"});

  for (size_t i = 0; i <= S::kMostOwnBans; ++i) {
    expected.BanOffered("u" + std::to_string(i), 10 + i, 0);
  }
  const Names untaken =
      expected.UntakenBans(100, [](const std::string&) { return true; });
  ASSERT_EQ(untaken.size(), S::kMostOwnBans);
  // The oldest made room.
  EXPECT_EQ(untaken.front(), "u1");
}

TEST(ServerExpectationsTest, AClaimIsToldOnlyWithoutAnErrorInTime) {
  struct Case {
    const char* label;
    bool refused;
    int64_t at;
    Names claims;
  };
  const Case kCases[] = {
      {"too early", false, 100 + S::kAnswerSeconds, {}},
      {"in time", false, 100 + S::kAnswerSeconds + 1, {"done"}},
      {"refused", true, 100 + S::kAnswerSeconds + 1, {}},
  };
  for (const Case& c : kCases) {
    S expected;
    expected.RequestOffered("Op", 3, -1, "done");
    expected.NoteSent(3, 100);
    if (c.refused) {
      const std::string* requester = expected.Refused(3);
      ASSERT_NE(requester, nullptr) << c.label;
      EXPECT_EQ(*requester, "Op");
      // One error per request.
      EXPECT_EQ(expected.Refused(3), nullptr) << c.label;
    }
    EXPECT_EQ(expected.DueClaims(c.at), c.claims) << c.label;
  }
}

TEST(ServerExpectationsTest, ErrorsGoToTheRequestOfTheirLine) {
  S expected;
  expected.RequestOffered("Ann", 1, 10, "");
  expected.RequestOffered("Bob", 2, 10, "");
  EXPECT_EQ(expected.Refused(5), nullptr);
  ASSERT_NE(expected.Refused(2), nullptr);
  EXPECT_EQ(*expected.Refused(1), "Ann");

  // Bounded: the oldest request makes room.
  S many;
  for (size_t i = 0; i <= S::kMostRequests; ++i) {
    many.RequestOffered("r" + std::to_string(i), 100 + i, 0, "");
  }
  EXPECT_EQ(many.Refused(100), nullptr);
  EXPECT_NE(many.Refused(101), nullptr);
}

TEST(ServerExpectationsTest, AJoinIsOverdueOnlyOnceItLeftAndTheTimeRanOut) {
  S expected;
  expected.JoinOffered(std::string(200, 'c'), "Op", 4, -1);
  ASSERT_TRUE(expected.join().has_value());
  EXPECT_EQ(expected.join()->channel.size(), 127u);
  EXPECT_FALSE(expected.JoinOverdue(10'000));
  expected.NoteSent(4, 100);
  EXPECT_FALSE(expected.JoinOverdue(100 + S::kJoinAnswerSeconds));
  EXPECT_TRUE(expected.JoinOverdue(100 + S::kJoinAnswerSeconds + 1));
  const auto taken = expected.TakeJoin();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->requester, "Op");
  EXPECT_FALSE(expected.join().has_value());
  EXPECT_TRUE(expected.Empty());
}

TEST(ServerExpectationsTest, ANewConnectionForgetsEverything) {
  S expected;
  expected.BanOffered("Ann", 1, 0);
  expected.RequestOffered("Op", 2, 0, "claim");
  expected.JoinOffered("Main", "Op", 3, 0);
  EXPECT_FALSE(expected.Empty());
  expected.Clear();
  EXPECT_TRUE(expected.Empty());
  EXPECT_EQ(expected.DueClaims(1000), Names{});
  EXPECT_EQ(expected.Refused(2), nullptr);
}

}  // namespace
}  // namespace vex
