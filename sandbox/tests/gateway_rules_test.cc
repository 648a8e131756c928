/*
 * Checks the rules an operator can lay on a channel (a member limit, operators only, restricted,
 * open), first through a whole gateway and then on ChannelRules alone. The gateway tests log
 * clients in through GatewayHarness, set rules as text, send a /join line and compare what the
 * clients receive, where the joiner ends up and what the transcript says. The syntax tests feed
 * single rule texts to Apply and look only at whether it accepts them. The last test reads the
 * stored rule back through Find.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "channel_rules.h"
#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;

struct JoinRuleCase {
  const char* description;
  Lines rules;                         // applied in order
  const char* rights;                  // Ann's
  Lines expected;                      // the first lines Ann gets
  std::optional<std::string> channel;  // where Ann ends up
};

class GatewayJoinRuleCases : public ::testing::TestWithParam<JoinRuleCase> {};

// Robo and Ann are in Main, Bob in Target; Ann tries to join Target.
TEST_P(GatewayJoinRuleCases, DecideWhereTheJoinerEndsUp) {
  const JoinRuleCase& c = GetParam();
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Enter("Bob", "Target");
  // Rules are set after Bob has entered, so he already counts: "limit 1 Target" is full with him
  // alone, while "limit 2 Target" leaves one place for Ann.
  for (const std::string& rule : c.rules) {
    ASSERT_TRUE(harness.gateway().SetRule(rule).ok()) << rule;
  }
  ASSERT_TRUE(harness.gateway().Grant("Ann", c.rights).ok());
  // Drops whatever the setup has queued, so the first line read for Ann below is the answer to her
  // /join.
  harness.Discard();
  harness.Send(ann, "/join Target");
  const Lines lines = harness.Lines(ann);
  // This must stop the test on a short answer, because the next statement forms lines.begin() +
  // c.expected.size(). Only that many leading lines are compared; whatever follows them, as after
  // entering Target, is left open.
  ASSERT_GE(lines.size(), c.expected.size()) << c.description;
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + c.expected.size()), c.expected)
      << c.description;
  // An empty optional means that Ann is in no channel. The cases that expect The Void use it, so
  // the void does not count as a channel here.
  EXPECT_EQ(harness.gateway().ChannelOfClient("Ann"), c.channel)
      << c.description;
  // Main sees her go unless the channel was restricted.
  const Lines seen = harness.Lines(robo);
  // The emptiness test comes first because seen[0] needs an element, and rfind from position 0 is
  // a plain prefix test. An empty c.channel also differs from "Main", so a joiner sent to the void
  // must be seen leaving, just like one who got in.
  EXPECT_EQ(!seen.empty() && seen[0].rfind("1003 LEAVE Ann", 0) == 0,
            c.channel != "Main")
      << c.description;
}

const char kFull[] = "1019 ERROR \"The channel is currently full.\"";
const char kOperatorsOnly[] =
    "1019 ERROR \"That channel is for Admins/Operators only.\"";
const char kVoid[] = "1007 CHANNEL \"The Void\"";
const char kTarget[] = "1007 CHANNEL \"Target\"";

// Rule names are matched without regard to case, as "limit 1 target" shows. The restricted refusal
// repeats the spelling of the rule, TARGET, not the Target that Ann typed. In the last case "open
// target" has to lift the limit of 0 as well as the restriction, or she would still be refused.
INSTANTIATE_TEST_SUITE_P(
    Table, GatewayJoinRuleCases,
    ::testing::Values(
        JoinRuleCase{"full", {"limit 1 Target"}, "none", {kFull, kVoid}, {}},
        JoinRuleCase{"full for an administrator too",
                     {"limit 1 target"},
                     "admin",
                     {kFull, kVoid},
                     {}},
        JoinRuleCase{"room for one more",
                     {"limit 2 Target"},
                     "none",
                     {kTarget},
                     "Target"},
        JoinRuleCase{"operators only",
                     {"operators-only Target"},
                     "none",
                     {kOperatorsOnly, kVoid},
                     {}},
        JoinRuleCase{"operators only: a temporary operator is none",
                     {"operators-only Target"},
                     "tempop",
                     {kOperatorsOnly, kVoid},
                     {}},
        JoinRuleCase{"operators only: an operator enters",
                     {"operators-only Target"},
                     "operator",
                     {kTarget},
                     "Target"},
        JoinRuleCase{"operators only: an administrator enters",
                     {"operators-only Target"},
                     "admin",
                     {kTarget},
                     "Target"},
        JoinRuleCase{"restricted: he stays where he is",
                     {"restricted TARGET"},
                     "admin",
                     {"1019 ERROR \"Channel TARGET is a RESTRICTED Channel!\""},
                     "Main"},
        JoinRuleCase{"rules dropped again",
                     {"restricted Target", "limit 0 Target", "open target"},
                     "none",
                     {kTarget},
                     "Target"}));

// With limit 0 a channel is full at zero members, so even the first joiner is refused and sent to
// the void. The transcript uses the name as Ann typed it, not as the rule spells it.
TEST(GatewayRulesTest, AFullChannelNobodyIsInRefusesToo) {
  GatewayHarness harness;
  ASSERT_TRUE(harness.gateway().SetRule("limit 0 Closed Room").ok());
  const ClientId ann = harness.LogIn("Ann");
  // The result is thrown away on purpose: reading the transcript empties it, and the comparison
  // below then sees just the refused join.
  harness.Transcript();
  harness.Send(ann, "/join closed room");
  EXPECT_EQ(harness.Lines(ann), (Lines{kFull, kVoid}));
  EXPECT_EQ(harness.Transcript(),
            (Lines{"[closed room] Ann was refused: The channel is currently "
                   "full.",
                   "[The Void] Ann is in the void"}));
  // Out of the void by joining elsewhere.
  harness.Send(ann, "/join Main");
  EXPECT_EQ(harness.gateway().ChannelOfClient("Ann"), "Main");
}

struct RuleSyntaxCase {
  const char* rule;
  bool valid;
};

class ChannelRuleSyntax : public ::testing::TestWithParam<RuleSyntaxCase> {};

// Each case starts from an empty ChannelRules, so no verdict depends on an earlier rule.
TEST_P(ChannelRuleSyntax, AcceptsOnlyTheFourKinds) {
  ChannelRules rules;
  EXPECT_EQ(rules.Apply(GetParam().rule).ok(), GetParam().valid)
      << GetParam().rule;
}

// "limit Main" lacks the number and "limit 3" lacks the channel. The number must lie between 0 and
// 100000, so 100001 is the first value too high. Channel names may contain spaces but no double
// quote.
INSTANTIATE_TEST_SUITE_P(
    Table, ChannelRuleSyntax,
    ::testing::Values(
        RuleSyntaxCase{"limit 3 Main", true},
        RuleSyntaxCase{"LIMIT 0 Back Room", true},
        RuleSyntaxCase{"operators-only Staff", true},
        RuleSyntaxCase{"restricted Vault", true},
        RuleSyntaxCase{"open Main", true}, RuleSyntaxCase{"limit Main", false},
        RuleSyntaxCase{"limit -1 Main", false},
        RuleSyntaxCase{"limit 100001 Main", false},
        RuleSyntaxCase{"limit 3", false}, RuleSyntaxCase{"restricted", false},
        RuleSyntaxCase{"restricted a\"b", false},
        RuleSyntaxCase{"closed Main", false}, RuleSyntaxCase{"", false}));

// A second rule for the same channel is merged into the first: the limit of 3 survives
// "operators-only", while the stored name changes to the latest spelling. Find compares whole
// names, so "Staff" does not match "staff room".
TEST(ChannelRulesTest, RulesOfOneChannelAddUpAndIgnoreCase) {
  ChannelRules rules;
  ASSERT_TRUE(rules.Apply("limit 3 Staff Room").ok());
  ASSERT_TRUE(rules.Apply("operators-only staff room").ok());
  const ChannelRule* rule = rules.Find("STAFF ROOM");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->limit, 3);
  EXPECT_TRUE(rule->operators_only);
  EXPECT_FALSE(rule->restricted);
  EXPECT_EQ(rule->name, "staff room");
  EXPECT_EQ(rules.Find("Staff"), nullptr);
}

}  // namespace
}  // namespace sandbox
