/*
 * Checks how account files are parsed and what the resulting Accounts answers about logins and
 * rights. The texts go straight to Accounts::Parse together with a name that appears at the front
 * of its error messages, so no real file is needed. Check is then asked for a verdict on a name
 * and password, and RightsOf for a set of bits.
 */
#include "accounts.h"

#include <gtest/gtest.h>

#include <string>

namespace sandbox {
namespace {

TEST(AccountsTest, WithoutAFileEveryoneLogsIn) {
  const Accounts open;
  EXPECT_FALSE(open.restricted());
  EXPECT_EQ(open.Check("Anybody", ""), Accounts::Verdict::kAccepted);
}

TEST(AccountsTest, ParsesNamesPasswordsAndComments) {
  Accounts accounts;
  // The text mixes CR LF and LF, indentation, a blank line and comments. A password is the rest of
  // the line after the name, so "two words" keeps its blank and "own # pass" its '#', while the
  // blank after "s3cret" is trimmed away.
  const Status status = Accounts::Parse(
      "# the bot\r\n"
      "Robo   s3cret \r\n"
      "\n"
      "  # a person\n"
      "Ann two words\n"
      "Nopass\n"
      "Owner#admin own # pass\n"
      "Guest#voice,no-bot g\n",
      "accounts.txt", &accounts);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_TRUE(accounts.restricted());
  // Eight lines, less two comments and one empty line, leave five accounts.
  EXPECT_EQ(accounts.size(), 5u);

  // Names match in either case, passwords exactly. The attributes are not part of the name, so
  // "Owner#admin" is unknown although "owner" logs in. Guest with a wrong password gets
  // kWrongPassword, so the no-bot refusal is told only to someone who knows the password.
  struct {
    const char* name;
    const char* password;
    Accounts::Verdict verdict;
  } const rows[] = {
      {"Robo", "s3cret", Accounts::Verdict::kAccepted},
      {"ROBO", "s3cret", Accounts::Verdict::kAccepted},
      {"Robo", "S3cret", Accounts::Verdict::kWrongPassword},
      {"Robo", "s3cret ", Accounts::Verdict::kWrongPassword},
      {"Ann", "two words", Accounts::Verdict::kAccepted},
      {"Nopass", "", Accounts::Verdict::kAccepted},
      {"Nopass", "x", Accounts::Verdict::kWrongPassword},
      {"Bob", "s3cret", Accounts::Verdict::kUnknownAccount},
      {"owner", "own # pass", Accounts::Verdict::kAccepted},
      {"Owner#admin", "own # pass", Accounts::Verdict::kUnknownAccount},
      {"Guest", "g", Accounts::Verdict::kNoBotAccess},
      {"Guest", "x", Accounts::Verdict::kWrongPassword},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(accounts.Check(row.name, row.password), row.verdict)
        << row.name << " / " << row.password;
  }
}

// One faulty file and the complete message expected for it, including the file name and line
// number.
struct BadFile {
  const char* text;
  const char* message;
};

class AccountsBadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(AccountsBadFiles, AreRefusedWithTheLineNumber) {
  Accounts accounts;
  const Status status = Accounts::Parse(GetParam().text, "acc", &accounts);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AccountsBadFiles,
    ::testing::Values(
        BadFile{"Robo a\n\nBad\"Name b\n",
                "acc:3: 'Bad\"Name' is not a valid account name"},
        BadFile{"Robo a\nrobo b\n", "acc:2: account 'robo' is listed twice"},
        BadFile{"Robo#2 x\n",
                "acc:1: unknown attribute '2' (admin, operator, voice or "
                "no-bot)"},
        BadFile{"Robo#admin, x\n",
                "acc:1: unknown attribute '' (admin, operator, voice or "
                "no-bot)"},
        BadFile{"Robo#Admin x\n",
                "acc:1: unknown attribute 'Admin' (admin, operator, voice or "
                "no-bot)"},
        BadFile{"Ro\"bo#admin x\n",
                "acc:1: 'Ro\"bo' is not a valid account name"}));

TEST(AccountsTest, AttributesGiveRights) {
  Accounts accounts;
  ASSERT_TRUE(Accounts::Parse("Robo a\n"
                              "Owner#admin b\n"
                              "Mod#operator c\n"
                              "Guest#voice,no-bot d\n"
                              "Both#operator,admin e\n",
                              "acc", &accounts)
                  .ok());
  // Each attribute sets its own bit: operator 0x08 and admin 0x01 together give 0x09. The no-bot
  // attribute adds none, so Guest has just voice, 0x04. An unknown name has no rights.
  const struct {
    const char* name;
    int rights;
  } rows[] = {{"Robo", 0},     {"OWNER", 0x01}, {"Mod", 0x08},
              {"Guest", 0x04}, {"Both", 0x09},  {"Nobody", 0}};
  for (const auto& row : rows) {
    EXPECT_EQ(accounts.RightsOf(row.name), row.rights) << row.name;
  }
  EXPECT_EQ(Accounts().RightsOf("Owner"), 0);
}

TEST(AccountsTest, MissingFileIsAnError) {
  Accounts accounts;
  const Status status =
      Accounts::Load("/nonexistent/vex-sandbox-accounts", &accounts);
  EXPECT_FALSE(status.ok());
  // Only this part is compared, which leaves the rest of the wording free to change.
  EXPECT_NE(status.message().find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace sandbox
