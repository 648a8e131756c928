/*
 * Checks how command line words become an Options value and which listen addresses are acceptable.
 * ParseOptions fills the structure or returns a Status whose message is compared word for word.
 * CheckListenAddress is a separate step that looks at a filled Options, so the address tests set
 * its fields directly and do no parsing.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sandbox {
namespace {

// The argument list does not include the program name, so an empty list means that no option was
// given. The default address has to pass the address check without allow_remote.
TEST(OptionsTest, DefaultsListenOnLoopbackWithoutExtras) {
  Options options;
  ASSERT_TRUE(ParseOptions({}, &options).ok());
  EXPECT_EQ(options.listen, "127.0.0.1");
  EXPECT_FALSE(options.allow_remote);
  EXPECT_TRUE(options.script_path.empty());
  EXPECT_FALSE(options.console);
  EXPECT_FALSE(options.no_flood_limit);
  EXPECT_FALSE(options.designate);
  EXPECT_TRUE(CheckListenAddress(options).ok());
}

TEST(OptionsTest, TakesValuesInBothForms) {
  Options options;
  // A value may follow as the next word or after "=". A rule is a single argument even with spaces
  // in it, and --rule may be repeated, each one adding to options.rules.
  const Status status = ParseOptions(
      {"--listen", "127.0.0.200", "--accounts=acc.txt", "--script", "s.txt",
       "--transcript=t.txt", "--console", "--verbose", "--output-cap", "4096",
       "--send-buffer=2048", "--no-flood-limit", "--designate", "--rule",
       "limit 2 Main", "--rule=restricted Back Room"},
      &options);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(options.listen, "127.0.0.200");
  EXPECT_EQ(options.accounts_path, "acc.txt");
  EXPECT_EQ(options.script_path, "s.txt");
  EXPECT_EQ(options.transcript_path, "t.txt");
  EXPECT_TRUE(options.console);
  EXPECT_TRUE(options.verbose);
  EXPECT_EQ(options.output_cap, 4096u);
  EXPECT_EQ(options.send_buffer, 2048);
  EXPECT_TRUE(options.no_flood_limit);
  EXPECT_TRUE(options.designate);
  // Stops the test before the dereference below if the rule was not stored. The lookup uses lower
  // case although the option said "Main".
  ASSERT_NE(options.rules.Find("main"), nullptr);
  EXPECT_EQ(options.rules.Find("main")->limit, 2);
  ASSERT_NE(options.rules.Find("back room"), nullptr);
  EXPECT_TRUE(options.rules.Find("back room")->restricted);
}

struct BadArguments {
  std::vector<std::string> arguments;
  const char* message;
};

class OptionsBadArguments : public ::testing::TestWithParam<BadArguments> {};

TEST_P(OptionsBadArguments, AreRefused) {
  Options options;
  const Status status = ParseOptions(GetParam().arguments, &options);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), GetParam().message);
}

// An unknown option is reported before its value matters, and a switch such as --verbose refuses
// one. The value 12 is a number but lies below the minimum of 1024. A bad rule text keeps the
// explanation from the rule parser behind the prefix "--rule: ".
INSTANTIATE_TEST_SUITE_P(
    Table, OptionsBadArguments,
    ::testing::Values(
        BadArguments{{"--port", "7000"}, "unknown option '--port'"},
        BadArguments{{"--listen"}, "--listen needs a value"},
        BadArguments{{"--verbose=yes"}, "--verbose takes no value"},
        BadArguments{{"--output-cap", "12"},
                     "--output-cap wants a number of bytes from 1024 on"},
        BadArguments{{"--rule", "limit many Main"},
                     "--rule: 'many' is not a member limit from 0 to 100000"},
        BadArguments{{"--console", "--no-console"},
                     "--console and --no-console exclude each other"}));

struct AddressCase {
  const char* address;
  bool allow_remote;
  bool accepted;
};

class ListenAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ListenAddresses, OnlyLoopbackUnlessRemoteIsAllowed) {
  Options options;
  options.listen = GetParam().address;
  options.allow_remote = GetParam().allow_remote;
  EXPECT_EQ(CheckListenAddress(options).ok(), GetParam().accepted)
      << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListenAddresses,
    ::testing::Values(AddressCase{"127.0.0.1", false, true},
                      AddressCase{"127.0.0.200", false, true},
                      AddressCase{"127.255.255.254", false, true},
                      AddressCase{"localhost", false, true},
                      AddressCase{"10.0.0.1", false, false},
                      AddressCase{"0.0.0.0", false, false},
                      AddressCase{"128.0.0.1", false, false},
                      AddressCase{"10.0.0.1", true, true},
                      AddressCase{"0.0.0.0", true, true},
                      AddressCase{"not-an-address", true, false},
                      AddressCase{"127.0.0", false, false}));

}  // namespace
}  // namespace sandbox
