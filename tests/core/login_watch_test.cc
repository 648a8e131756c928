// The login of a connection: the line that carries it, a refusal, a
// confirmation that never comes, and the pauses after logins that fail.

#include "core/login_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vex {
namespace {

// Each test starts from a watch that has its account and a fresh connection, then plays the server
// by hand: it feeds lines to NoteLine, marks the login as offered and sent, and asks TimedOut at
// chosen moments. No real clock is involved, as every time is passed in as a number of seconds.
// How a connection ended then decides what NextPause returns.
LoginWatch Watch(const std::string& userName, const std::string& password) {
  LoginWatch watch;
  watch.SetAccount(userName, password);
  watch.StartConnection();
  return watch;
}

TEST(LoginWatchTest, TheLoginLineShowsTheLogNoPassword) {
  const LoginWatch watch = Watch("Robo", "s3cret");
  const std::string line = watch.LoginLine();
  EXPECT_EQ(line, "\x03\x04Robo\r\ns3cret\r\n");
  // The loggable part stops right after the user name, before the line end that precedes the
  // password.
  EXPECT_EQ(line.substr(0, watch.LoggableLength()), "\x03\x04Robo");
}

// The whole line has to match, give or take a trailing CR: a missing full stop or extra words make
// it an ordinary line. NoteLine returns false only for a refusal, and `logLine` is left alone
// otherwise.
TEST(LoginWatchTest, ARefusalIsKnownByItsOwnWords) {
  struct Case {
    const char* password;
    const char* line;
    bool refused;
  };
  const Case kCases[] = {
      {"pw", "Login failed.", true},
      {"pw", "Login failed.\r", true},
      {"pw", "Account has no bot access.", true},
      {"pw", "Login failed", false},
      {"pw", "Login failed. Try again", false},
      // A password that is part of the refusal does not hide it.
      {"Login", "Login failed.", true},
      {"pw", "Username: ", false},
  };
  for (const Case& c : kCases) {
    LoginWatch watch = Watch("Robo", c.password);
    std::string logLine;
    EXPECT_EQ(watch.NoteLine(c.line, &logLine), !c.refused) << c.line;
    if (c.refused) {
      EXPECT_EQ(watch.end(), LoginWatch::End::kRefused);
      EXPECT_EQ(logLine.rfind("Login refused by the server: \"", 0), 0u)
          << logLine;
    } else {
      EXPECT_EQ(watch.end(), LoginWatch::End::kConnectionLost) << c.line;
      EXPECT_EQ(logLine, "") << c.line;
    }
  }
}

TEST(LoginWatchTest, AnUnconfirmedLoginQuotesTheLastWordsMasked) {
  LoginWatch watch = Watch("Robo", "pw");
  std::string logLine;
  for (const char* line : {"one", "two", "three", "your pw is pw", "five"}) {
    ASSERT_TRUE(watch.NoteLine(line, &logLine));
  }
  // The clock runs only once the line has left.
  watch.LoginOffered(7, -1);
  EXPECT_FALSE(watch.TimedOut(1'000'000, "", &logLine));
  watch.NoteSent(6, 100);
  EXPECT_FALSE(watch.TimedOut(1'000'000, "", &logLine));
  watch.NoteSent(7, 100);
  EXPECT_FALSE(watch.TimedOut(100 + LoginWatch::kConfirmationSeconds - 1,
                              "Password: ", &logLine));
  EXPECT_EQ(logLine, "");
  ASSERT_TRUE(watch.TimedOut(100 + LoginWatch::kConfirmationSeconds,
                             "Password: ", &logLine));
  // Five quotes at most: with the unfinished prompt as the last of them, "one" has fallen out. The
  // prompt loses its trailing blank, and the password is masked both times it occurs.
  EXPECT_EQ(logLine,
            "No login confirmation from the server within 30 seconds; its "
            "last words: \"two\" \"three\" \"your (password) is (password)\" "
            "\"five\" \"Password:\"");
  EXPECT_EQ(watch.end(), LoginWatch::End::kUnconfirmed);

  LoginWatch silent = Watch("Robo", "pw");
  // With a time of 0 instead of -1 the login counts as sent at once, so the wait runs from 0.
  silent.LoginOffered(1, 0);
  ASSERT_TRUE(silent.TimedOut(LoginWatch::kConfirmationSeconds, "", &logLine));
  EXPECT_EQ(logLine,
            "No login confirmation from the server within 30 seconds; it "
            "said nothing.");

  LoginWatch confirmed = Watch("Robo", "pw");
  confirmed.LoginOffered(1, 0);
  confirmed.Confirm();
  EXPECT_TRUE(confirmed.confirmed());
  EXPECT_FALSE(confirmed.TimedOut(1'000'000, "", &logLine));
}

TEST(LoginWatchTest, APasswordChangedByAReloadLeavesTheOfferedOneMasked) {
  LoginWatch watch = Watch("Robo", "old-secret");
  watch.LoginOffered(1, 0);
  // A SIGHUP brings the next login's password while this one is pending.
  watch.SetAccount("Robo", "new-secret");
  std::string logLine;
  // The server may still echo the password it was offered, so both the old and the new one have to
  // be masked until this login is settled.
  ASSERT_TRUE(watch.NoteLine("you sent old-secret, not new-secret", &logLine));
  ASSERT_TRUE(watch.TimedOut(LoginWatch::kConfirmationSeconds, "", &logLine));
  EXPECT_EQ(logLine,
            "No login confirmation from the server within 30 seconds; its "
            "last words: \"you sent (password), not (password)\"");
  EXPECT_EQ(watch.LoginLine(), "\x03\x04Robo\r\nnew-secret\r\n");

  // One password within the other, and within the mask: each masked once.
  LoginWatch nested = Watch("Robo", "ass");
  nested.LoginOffered(1, 0);
  // The longer password has to be masked first: with "ass" first, "pass" would come out as
  // "p(password)". The mask itself contains "pass", so text already masked must not be searched
  // again.
  nested.SetAccount("Robo", "pass");
  ASSERT_TRUE(nested.NoteLine("pass, ass and password", &logLine));
  ASSERT_TRUE(nested.TimedOut(LoginWatch::kConfirmationSeconds, "", &logLine));
  EXPECT_EQ(logLine,
            "No login confirmation from the server within 30 seconds; its "
            "last words: \"(password), (password) and (password)word\"");
}

TEST(LoginWatchTest, PausesDoubleWhileLoginsFailAndStartAfreshOnceOneHolds) {
  LoginWatch watch = Watch("Robo", "pw");
  std::string logLine;
  // A connection that was lost asks for no pause of its own.
  EXPECT_EQ(watch.NextPause(), 0);
  std::vector<int> pauses;
  for (int i = 0; i < 7; ++i) {
    watch.StartConnection();
    watch.NoteLine("Login failed.", &logLine);
    pauses.push_back(watch.NextPause());
  }
  // Each failure in a row doubles the pause from 60 seconds; the sixth would be 1920 and is held
  // at 1800.
  EXPECT_EQ(pauses, (std::vector<int>{60, 120, 240, 480, 960, 1800, 1800}));
  watch.StartConnection();
  watch.Confirm();
  EXPECT_EQ(watch.NextPause(), 0);
  watch.StartConnection();
  // The confirmed login ended the row of failures, so this one starts again at 60. A login that is
  // never confirmed counts as a failure just as a refusal does.
  watch.LoginOffered(1, 0);
  ASSERT_TRUE(watch.TimedOut(LoginWatch::kConfirmationSeconds, "", &logLine));
  EXPECT_EQ(watch.NextPause(), 60);
}

}  // namespace
}  // namespace vex
