// SIGHUP reads Vex.cfg again: what changes at once, what waits for the next
// connection, what the log says, and what a broken file leaves alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bot_fixture.h"
#include "support/fake_platform.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;
using ::vex::testing::WriteFile;

// The userlist name is a bare placeholder. Tests that need a working reload swap in the path of
// the list in the scratch directory first, then make their own edit.
const std::string kConfig =
    "username = Robo\n"
    "password = secretpw\n"
    "server = 10.0.0.1\n"
    "home = Main\n"
    "userlist = users.lst\n"
    "accesspassword = letmein\n";

// Changes the first match only, and returns the text as it was when there is none, so a misspelt
// `from` goes unnoticed here. An empty `from` matches at position 0 and puts `to` in front, so the
// pair "" and "" leaves the text alone.
std::string Replace(std::string text, const std::string& from,
                    const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Starts each test with a bot that is set up, connected and in a channel with Owner (level 100)
// and Ann (level 75). Owner has validated with the first password and Ann has not, a difference
// the password and refusal tests build on.
class ConfigReloadTest : public BotTest {
 protected:
  ConfigReloadTest() {
    WriteFile(dir.File("users.lst"), "Owner 100\nAnn 75\n");
    WriteConfig(Replace(kConfig, "users.lst", dir.File("users.lst")));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and cannot
    // be used in a constructor.
    EXPECT_EQ(bot.Setup(configPath.c_str()), 1) << bot.setupError();
    ConnectBot();
    EnterChannel({"Owner", "Ann"});
    Event("1004 WHISPER Owner 0010 \"validate letmein\"");
    DrainQueue();
    // Throws away what the setup sent, so that a test's first NewOutput() holds only the answers
    // to its own events.
    NewOutput();
  }
  void WriteConfig(const std::string& text) { WriteFile(configPath, text); }
  // Sets the pending flag in the fake platform instead of raising a real signal, so the reload has
  // run by the time this returns.
  void HangUp() {
    platform.pendingSignals.hangUp = true;
    EXPECT_FALSE(bot.ServiceSignals());
  }
  // The log's "Reloaded" and "Cannot reload" lines.
  std::vector<std::string> ReloadLines() {
    std::vector<std::string> lines;
    for (const std::string& message : LogMessages()) {
      // "eload" fits both "Reloaded" and "Cannot reload". The user list's own line is dropped by
      // "user list" with a space, which keeps the complaint that "no userlist file is configured".
      // The whole log is searched, so callers compare counts or take the last line.
      if (message.find("eload") != std::string::npos &&
          message.find("user list") == std::string::npos) {
        lines.push_back(message);
      }
    }
    return lines;
  }

  // Initialized before the constructor's body runs, and after the base class that supplies `dir`,
  // so WriteConfig can use it there.
  std::string configPath = dir.File("Vex.cfg");
};

TEST_F(ConfigReloadTest, TakesWhatChangedAndSaysWhichKeys) {
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    std::string logged;  // after "Reloaded <path>: "
  };
  // Each edit works on the first file. In "both kinds" the file ends up with two server lines, and
  // the log must name the server as changed, so the later line is the one that counts. Keys that
  // act at once come before the semicolon, those that wait come after it.
  const std::vector<Case> kCases = {
      {"nothing", "", "", "no setting changed."},
      {"the access password", "= letmein", "= open-sesame",
       "changed accesspassword."},
      {"the quota and the flags", "accesspassword",
       "opflags = 0x0b\nquota = 4 5 40 160\naccesspassword",
       "changed opflags, quota."},
      {"the account and the server", "= secretpw\nserver = 10.0.0.1",
       "= other\nserver = 10.0.0.2",
       "changed password, server, which count from the next connection."},
      {"the server alone", "10.0.0.1", "10.0.0.3",
       "changed server, which counts from the next connection."},
      {"both kinds", "= letmein", "= open-sesame\nserver = 10.0.0.4",
       "changed accesspassword; server, which counts from the next "
       "connection."},
      {"home and the seen limit", "home = Main", "home = Hall\nseenlimit = 5",
       "changed home, seenlimit."},
      {"refusals", "home = Main", "home = Main\nrefusals = tell",
       "changed refusals."},
      {"refusals said to be what they were", "home = Main",
       "home = Main\nrefusals = silent", "no setting changed."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("users.lst");
    WriteConfig(Replace(Replace(kConfig, "users.lst", path), c.from, c.to));
    LogMessages();  // only this reload's lines count
    // Counted anew for each case, since the reload that restores the first file at the end of the
    // loop adds a line too.
    const size_t before = ReloadLines().size();
    HangUp();
    const std::vector<std::string> lines = ReloadLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), "Reloaded " + configPath + ": " + c.logged);
    // Never a password's value.
    for (const char* secret : {"letmein", "open-sesame", "secretpw", "other"}) {
      EXPECT_EQ(LogText().find(secret), std::string::npos) << secret;
    }
    // Back to the first file for the next case.
    WriteConfig(Replace(kConfig, "users.lst", path));
    // Without this second reload the next case would be compared with this case's settings and
    // would log keys it never touched.
    HangUp();
  }
}

TEST_F(ConfigReloadTest, TheOwnersAnswersAreReadAgainAtEverySighup) {
  const std::string answers = dir.File("responses.txt");
  const std::string withAnswers =
      Replace(kConfig, "users.lst", dir.File("users.lst")) +
      "responses = " + answers + "\n";
  auto answer = [&] {
    platform.Advance(60);  // far from flooding
    Event("1004 WHISPER Ann 0010 \"what is vex\"");
    DrainQueue();
    return NewOutput();
  };
  // `from` is the number of log lines taken just before the hang-up, so the result is what that
  // one reload wrote.
  auto logSince = [&](size_t from) {
    const std::vector<std::string> all = LogMessages();
    return std::vector<std::string>(all.begin() + static_cast<long>(from),
                                    all.end());
  };
  const std::string fallback = "/w Ann How should i know?\r\n";
  EXPECT_EQ(answer(), fallback);

  // The key is new.
  WriteFile(answers, "what is vex* = %n: a channel bot\n");
  WriteConfig(withAnswers);
  size_t from = LogMessages().size();
  HangUp();
  // Comparing the whole list also fixes the order: the log is reopened first, then come the
  // settings, the user list and the answers.
  EXPECT_EQ(
      logSince(from),
      (std::vector<std::string>{
          "Reopened the log.",
          "Reloaded " + configPath + ": changed responses.",
          "Reloaded the user list from " + dir.File("users.lst") +
              ": 2 entries.",
          "Reloaded the owner's answers from " + answers + ": 1 answer."}));
  // %n turns into the name of the one who asked, so "%n: a channel bot" reaches Ann as "Ann: a
  // channel bot".
  EXPECT_EQ(answer(), "/w Ann Ann: a channel bot\r\n");

  // The key is the same, the file is not: read again.
  WriteFile(answers, "what is vex* = It is %n's bot.\nbad line\nhi = hi\n");
  from = LogMessages().size();
  HangUp();
  const std::vector<std::string> reread = logSince(from);
  ASSERT_EQ(reread.size(), 5u);
  EXPECT_EQ(reread[1], "Reloaded " + configPath + ": no setting changed.");
  EXPECT_EQ(reread[3], "Skipped " + answers +
                           " line 2: no '=' between a pattern and a reply.");
  EXPECT_EQ(reread[4],
            "Reloaded the owner's answers from " + answers + ": 2 answers.");
  EXPECT_EQ(answer(), "/w Ann It is Ann's bot.\r\n");

  // A file that cannot be read: what was read before answers on.
  std::filesystem::remove(answers);
  from = LogMessages().size();
  HangUp();
  EXPECT_EQ(logSince(from).back(),
            "Cannot reload the owner's answers: " + answers +
                ": cannot open: No such file or directory; keeping the 2 "
                "answers read before.");
  EXPECT_EQ(answer(), "/w Ann It is Ann's bot.\r\n");

  // The key is gone: no answers, and the fallback as before.
  WriteFile(answers, "what is vex* = %n: a channel bot\n");
  // The answers file is back on disk, so it can only be the missing key that empties the answers.
  WriteConfig(Replace(kConfig, "users.lst", dir.File("users.lst")));
  from = LogMessages().size();
  HangUp();
  // The user list's line is the last one: with no key there is nothing to say about answers.
  EXPECT_EQ(logSince(from).back(), "Reloaded the user list from " +
                                       dir.File("users.lst") + ": 2 entries.");
  EXPECT_TRUE(bot.conversation().ownerResponses().empty());
  EXPECT_EQ(answer(), fallback);
}

TEST_F(ConfigReloadTest, ANewPasswordCountsAtOnceAndValidationsLiveOn) {
  WriteConfig(Replace(Replace(kConfig, "users.lst", dir.File("users.lst")),
                      "= letmein", "= open-sesame"));
  HangUp();
  EXPECT_EQ(bot.settings().accessPassword, "open-sesame");
  // Both whispers go out before the output is read, so one string shows that Ann's old password
  // failed and that Owner still gets a reply.
  Event("1004 WHISPER Ann 0010 \"validate letmein\"");
  Event("1004 WHISPER Owner 0010 \"where\"");
  DrainQueue();
  const std::string output = NewOutput();
  EXPECT_EQ(output.find("/w Ann Authentication Accepted."), std::string::npos)
      << output;
  // Owner validated before the reload and is still obeyed.
  EXPECT_NE(output.find("/w Owner "), std::string::npos) << output;
  Event("1004 WHISPER Ann 0010 \"validate open-sesame\"");
  DrainQueue();
  EXPECT_NE(NewOutput().find("/w Ann Authentication Accepted."),
            std::string::npos);
}

TEST_F(ConfigReloadTest, RefusalsAreToldFromTheReloadOn) {
  const std::string config =
      Replace(kConfig, "users.lst", dir.File("users.lst"));
  // Ann has to be validated first, so that what stops her is her level, 75 where useradd asks for
  // 100.
  Event("1004 WHISPER Ann 0010 \"validate letmein\"");
  DrainQueue();
  NewOutput();
  auto refusal = [&] {
    platform.Advance(30);
    Event("1004 WHISPER Ann 0010 \"useradd Bob 75\"");
    DrainQueue();
    return NewOutput();
  };
  // Small talk, as ever.
  const std::string before = refusal();
  // Only the start is compared, as the wording of small talk is not fixed here; the told refusal
  // further down is matched in full.
  EXPECT_TRUE(before.starts_with("/w Ann ")) << before;
  EXPECT_EQ(before.find("You need level"), std::string::npos) << before;
  WriteConfig(config + "refusals = tell\n");
  HangUp();
  EXPECT_EQ(refusal(), "/w Ann You need level 100 for useradd.\r\n");
  // Back to the default: the refusal is talk again.
  WriteConfig(config);
  HangUp();
  const std::string after = refusal();
  EXPECT_TRUE(after.starts_with("/w Ann ")) << after;
  EXPECT_EQ(after.find("You need level"), std::string::npos) << after;
  // Three attempts were refused, whichever way the refusal was worded, and none of them may have
  // added Bob.
  EXPECT_EQ(bot.accessList().Find("Bob"), nullptr);
}

TEST_F(ConfigReloadTest, AHomeThatJoinMadeStaysWhileTheFilesHomeIsTheSame) {
  Event("1004 WHISPER Owner 0010 \"join Hall\"");
  Event("1007 CHANNEL \"Hall\"");
  DrainQueue();
  ASSERT_EQ(bot.home().homeChannel(), "Hall");
  // The file's home is weighed against what the file said before, not against the current home.
  // Main is still Main, so Hall stays; Lobby differs from Main and takes over.
  HangUp();  // the file still says Main
  EXPECT_EQ(bot.home().homeChannel(), "Hall");
  WriteConfig(Replace(Replace(kConfig, "users.lst", dir.File("users.lst")),
                      "home = Main", "home = Lobby"));
  HangUp();
  EXPECT_EQ(bot.home().homeChannel(), "Lobby");
}

TEST_F(ConfigReloadTest, ABrokenFileKeepsTheSettingsAndSaysWhy) {
  struct Case {
    const char* what;
    std::string config;
    std::string why;
  };
  const std::vector<Case> kCases = {
      {"no username", Replace(kConfig, "username = Robo\n", ""),
       configPath + ": username is not set"},
      {"no server", Replace(kConfig, "server = 10.0.0.1\n", ""),
       configPath + ": server is not set"},
      {"no user list", Replace(kConfig, "userlist = users.lst\n", ""),
       configPath + ": no userlist file is configured"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Every broken file also carries a new access password. If a reload took over some keys before
    // it failed, the check for "letmein" below would show it.
    WriteConfig(Replace(c.config, "= letmein", "= changed"));
    HangUp();
    EXPECT_EQ(ReloadLines().back(), "Cannot reload " + configPath + ": " +
                                        c.why +
                                        "; the settings stay as they were.");
    EXPECT_EQ(bot.settings().accessPassword, "letmein");
    EXPECT_EQ(bot.settings().server, "10.0.0.1");
  }
  std::filesystem::remove(configPath);
  HangUp();
  // The path comes twice: once from the "Cannot reload" line and once from the reason, which names
  // the file it could not open.
  EXPECT_EQ(ReloadLines().back(),
            "Cannot reload " + configPath + ": " + configPath +
                ": cannot open: No such file or directory; the settings stay "
                "as they were.");
  EXPECT_EQ(bot.settings().accessPassword, "letmein");
}

}  // namespace
}  // namespace vex
