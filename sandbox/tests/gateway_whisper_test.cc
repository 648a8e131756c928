/*
 * Checks private messages and the ignore list of the gateway from the outside, by the exact lines
 * clients receive. Clients enter through GatewayHarness, one sends a slash command, and Lines and
 * Transcript then give what has gathered since they were last read or discarded. Since reading
 * empties the queue, the order of the reads matters: a line left unread would turn up in a later
 * comparison. The parameterised tests run one scenario for each alias of a command, so the aliases
 * have to behave alike.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway_harness.h"

namespace sandbox {
namespace {

using testing::GatewayHarness;
using Lines = std::vector<std::string>;

class GatewayWhisperCommands : public ::testing::TestWithParam<const char*> {};

// Target names match in any case, and the two spaces in "/m Ann  validate" do not become part of
// the text. All four spellings must give identical output.
TEST_P(GatewayWhisperCommands, ReachTheTargetAndConfirmToTheSender) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  const ClientId bob = harness.Enter("Bob");
  harness.Send(robo, GetParam());
  // Quotes inside the text are passed on unescaped between the outer ones. The target's line names
  // the sender with the sender's flags, and the confirmation names the target with the target's
  // flags, hence 0002 for Robo and 0000 for Ann.
  EXPECT_EQ(harness.Lines(ann),
            Lines{"1004 WHISPER Robo 0002 \"validate \"sec ret\"\""});
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1010 WHISPER Ann 0000 \"validate \"sec ret\"\""});
  EXPECT_TRUE(harness.Lines(bob).empty());
  EXPECT_EQ(harness.Transcript(),
            Lines{"[Main] Robo -> Ann (whisper): validate \"sec ret\""});
}

INSTANTIATE_TEST_SUITE_P(Table, GatewayWhisperCommands,
                         ::testing::Values("/w Ann validate \"sec ret\"",
                                           "/whisper ann validate \"sec ret\"",
                                           "/msg ANN validate \"sec ret\"",
                                           "/m Ann  validate \"sec ret\""));

TEST(GatewayWhisperTest, WhispersCrossChannelsAndReachUsersInNone) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId eve = harness.Enter("Eve", "Other");
  const ClientId lone = harness.LogIn("Lone");  // in the lobby
  harness.Send(eve, "/w Robo hello from Other");
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1004 WHISPER Eve 0002 \"hello from Other\""});
  harness.Send(robo, "/w Lone are you there?");
  EXPECT_EQ(harness.Lines(lone),
            Lines{"1004 WHISPER Robo 0002 \"are you there?\""});
  // The confirmation shows 0010 for Lone, who has logged in but joined no channel.
  EXPECT_EQ(harness.Lines(robo),
            Lines{"1010 WHISPER Lone 0010 \"are you there?\""});

  // A kicked user is in no channel and still whispers.
  harness.Send(robo, "/join Other");
  // Eve was in Other before Robo and carries 0002 there, as her first whisper showed. After the
  // kick Robo's own flags drop from 0002 to 0000, which the last whisper checks.
  harness.Send(eve, "/kick Robo");
  // Without this the join and kick lines would precede the whisper in Eve's queue.
  harness.Discard();
  harness.Send(robo, "/w Eve let me back");
  EXPECT_EQ(harness.Lines(eve),
            Lines{"1004 WHISPER Robo 0000 \"let me back\""});
}

struct WhisperMistake {
  const char* line;
  const char* expected;
};

class GatewayWhisperMistakes : public ::testing::TestWithParam<WhisperMistake> {
};

// Robo is the only client, so any other name is not logged on. "/ignore robo" still finds him by a
// differently cased name and is refused. "/unsquelch Ann" answers that she was not being ignored,
// and does not complain that nobody called Ann is logged on.
TEST_P(GatewayWhisperMistakes, AnswerWithAnError) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  harness.Send(robo, GetParam().line);
  EXPECT_EQ(harness.Lines(robo), Lines{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Table, GatewayWhisperMistakes,
    ::testing::Values(
        WhisperMistake{"/w Nobody hi",
                       "1019 ERROR \"That user is not logged on.\""},
        WhisperMistake{"/w Robo", "1019 ERROR \"Usage: /w <name> <text>\""},
        WhisperMistake{"/w", "1019 ERROR \"Usage: /w <name> <text>\""},
        WhisperMistake{"/ignore", "1019 ERROR \"Usage: /ignore <name>\""},
        WhisperMistake{"/ignore robo",
                       "1019 ERROR \"You cannot ignore yourself.\""},
        WhisperMistake{"/ignore Nobody",
                       "1019 ERROR \"That user is not logged on.\""},
        WhisperMistake{"/unsquelch Ann",
                       "1018 INFO \"User was not being ignored.\""}));

class GatewayIgnoreCommands : public ::testing::TestWithParam<const char*> {};

// Squelching belongs to the one who asked for it. Robo gets neither Ann's talk, emotes nor
// whispers and sees her flags with 0x20 added, while Bob hears her and sees 0000.
TEST_P(GatewayIgnoreCommands, SilenceTheSquelchedAndMarkTheirFlags) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  const ClientId bob = harness.Enter("Bob");
  harness.Send(robo, std::string(GetParam()) + " ann");
  // The flag update comes before the confirmation, and both go to Robo alone.
  EXPECT_EQ(
      harness.Lines(robo),
      (Lines{"1009 USER Ann 0020", "1018 INFO \"Ann has been squelched.\""}));
  EXPECT_TRUE(harness.Lines(ann).empty());

  harness.Send(ann, "hello all");
  harness.Send(ann, "/me waves");
  harness.Send(ann, "/w Robo psst");
  EXPECT_TRUE(harness.Lines(robo).empty());
  // Ann's talk reaches Bob but is not echoed to her, while her emote comes back to her too; that
  // is why her own list below has no TALK line.
  EXPECT_EQ(harness.Lines(bob), (Lines{"1005 TALK Ann 0000 \"hello all\"",
                                       "1023 EMOTE Ann 0000 \"waves\""}));
  // The whisperer is not told that she is squelched.
  EXPECT_EQ(harness.Lines(ann), (Lines{"1023 EMOTE Ann 0000 \"waves\"",
                                       "1010 WHISPER Robo 0002 \"psst\""}));

  // Robo sees her with 0x20 wherever her flags show.
  harness.Send(ann, "/rejoin");
  EXPECT_EQ(harness.Lines(robo),
            (Lines{"1003 LEAVE Ann 0020", "1002 JOIN Ann 0020 [CHAT]",
                   "1009 USER Ann 0020", "1009 USER Ann 0020"}));
  // Bob gets the same four events in the same order, with 0000 in place of 0020. The flag is
  // therefore worked out for each receiver and is not stored in what everyone sees.
  EXPECT_EQ(harness.Lines(bob),
            (Lines{"1003 LEAVE Ann 0000", "1002 JOIN Ann 0000 [CHAT]",
                   "1009 USER Ann 0000", "1009 USER Ann 0000"}));
}

INSTANTIATE_TEST_SUITE_P(Table, GatewayIgnoreCommands,
                         ::testing::Values("/ignore", "/squelch"));

class GatewayUnignoreCommands : public ::testing::TestWithParam<const char*> {};

TEST_P(GatewayUnignoreCommands, LetTheUserBeHeardAgain) {
  GatewayHarness harness;
  const ClientId robo = harness.Enter("Robo");
  const ClientId ann = harness.Enter("Ann");
  harness.Send(robo, "/ignore Ann");
  // Clears the replies to /ignore and its transcript entry, so that the comparisons below start
  // with the unignore command.
  harness.Discard();
  harness.Send(robo, std::string(GetParam()) + " ANN");
  EXPECT_EQ(harness.Lines(robo), Lines{"1018 INFO \"No longer ignoring.\""});
  harness.Send(ann, "hi Robo");
  EXPECT_EQ(harness.Lines(robo), Lines{"1005 TALK Ann 0000 \"hi Robo\""});
  // The transcript repeats the name as Robo typed it, ANN, whereas talk shows the name Ann entered
  // with.
  EXPECT_EQ(harness.Transcript(), (Lines{"[Main] Robo no longer ignores ANN",
                                         "[Main] <Ann> hi Robo"}));
}

INSTANTIATE_TEST_SUITE_P(Table, GatewayUnignoreCommands,
                         ::testing::Values("/unsquelch", "/unignore"));

}  // namespace
}  // namespace sandbox
