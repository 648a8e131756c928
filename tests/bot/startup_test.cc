#include "bot/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bot/chat_bot.h"
#include "core/instance_lock.h"
#include "core/version.h"
#include "moderation/command_table.h"
#include "support/bot_fixture.h"
#include "support/fake_platform.h"

namespace vex {
namespace {

using ::vex::testing::FakePlatform;
using ::vex::testing::ReadFile;
using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;

// Standard output or error as a memory stream.
class Capture {
 public:
  Capture() : stream_(open_memstream(&data_, &size_)) {}
  ~Capture() {
    std::fclose(stream_);
    std::free(data_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::FILE* stream() { return stream_; }
  std::string Text() {
    std::fflush(stream_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

// Runs start-up in a scratch directory as the working directory, and goes
// back where it was afterwards.
class StartUpTest : public ::testing::Test {
 protected:
  StartUpTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path());
  }
  ~StartUpTest() override { std::filesystem::current_path(previous_); }

  std::optional<int> Run() {
    return StartUp(bot, platform, lock, out.stream(), err.stream());
  }

  TempDir dir;
  FakePlatform platform;
  CommandTable commands;
  ChatBot bot{platform, commands};
  InstanceLock lock;
  Capture out;
  Capture err;

 private:
  std::filesystem::path previous_;
};

TEST_F(StartUpTest, TheExamplesPasswordsAreToldOnceOnStandardError) {
  WriteFile("Vex.cfg",
            "username = Robo\npassword = change-me\nserver = 10.0.0.1\n"
            "userlist = users.lst\naccesspassword = change-me-too\n");
  WriteFile("users.lst", "Owner 100\n");
  EXPECT_EQ(Run(), std::nullopt) << err.Text();
  const std::string told =
      "Vex.cfg: password is still the example's \"change-me\"; choose your "
      "own.\n"
      "Vex.cfg: accesspassword is still the example's \"change-me-too\"; "
      "choose your own.\n";
  EXPECT_EQ(err.Text(), told);
  const std::string log = ReadFile("Vex.log");
  EXPECT_NE(log.find(" Vex.cfg: password is still the example's "
                     "\"change-me\"; choose your own.\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(out.Text(), "");
}

TEST_F(StartUpTest, TheSocketLibraryCannotStart) {
  platform.startResult = 10091;
  WriteFile("Vex.cfg", "userlist = users.lst\n");
  WriteFile("users.lst", "");
  EXPECT_EQ(Run(), std::optional<int>(1));
  EXPECT_EQ(out.Text(), "Cannot initialize socket library.\n");
  EXPECT_EQ(err.Text(), "");
  EXPECT_FALSE(platform.cleanedUp);
  // Nothing else was started: no log.
  EXPECT_FALSE(std::filesystem::exists("Vex.log"));
}

TEST_F(StartUpTest, TheSocketLibraryHasTheWrongVersion) {
  platform.grantedVersion = 2;
  WriteFile("Vex.cfg", "userlist = users.lst\n");
  WriteFile("users.lst", "");
  EXPECT_EQ(Run(), std::optional<int>(1));
  EXPECT_EQ(out.Text(), "Incorrect socket library version.\n");
  EXPECT_EQ(err.Text(), "");
  EXPECT_TRUE(platform.cleanedUp);
  EXPECT_FALSE(std::filesystem::exists("Vex.log"));
}

TEST_F(StartUpTest, AMissingConfigurationEndsWithOneLineOnStandardError) {
  EXPECT_EQ(Run(), std::optional<int>(1));
  EXPECT_EQ(out.Text(), "");
  EXPECT_EQ(err.Text(), "Vex.cfg: cannot open: No such file or directory\n");
  EXPECT_FALSE(platform.cleanedUp);
  // The log was opened before; it holds the start line only.
  const std::string log = ReadFile("Vex.log");
  EXPECT_NE(log.find(" Vex "), std::string::npos) << log;
  EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;
  EXPECT_TRUE(platform.connectAddresses.empty());
}

TEST_F(StartUpTest, AnUnreadableConfigurationEndsWithOneLineOnStandardError) {
  std::filesystem::create_directory("Vex.cfg");
  WriteFile("users.lst", "");
  EXPECT_EQ(Run(), std::optional<int>(1));
  EXPECT_EQ(out.Text(), "");
  EXPECT_EQ(err.Text(), "Vex.cfg: cannot read: Is a directory\n");
}

TEST_F(StartUpTest, AFailedSetUpEndsWithOneLineOnStandardError) {
  const std::string kAccount =
      "username = Robo\npassword = secretpw\nuserlist = users.lst\n";
  struct Case {
    const char* what;
    std::string config;
    bool userListExists;
    std::string message;  // the whole line on standard error
  };
  const Case kCases[] = {
      {"missing user list", kAccount, false,
       "cannot open users.lst: No such file or directory\n"},
      {"no userlist line", "username = Robo\npassword = secretpw\n", true,
       "Vex.cfg: no userlist file is configured\n"},
      {"login too long",
       "userlist = users.lst\nusername = " + std::string(127, 'u') +
           "\npassword = " + std::string(123, 'p') + "\n",
       true,
       "Vex.cfg: username and password together are longer than 249 "
       "characters\n"},
      // Without an account name the server would take the password for it.
      {"no '=' after username",
       "username Robo\npassword = secretpw\nuserlist = users.lst\n", true,
       "Vex.cfg: username is not set\n"},
      {"blank username",
       "username =  \npassword = secretpw\nuserlist = users.lst\n", true,
       "Vex.cfg: username is empty\n"},
      {"no password line", "username = Robo\nuserlist = users.lst\n", true,
       "Vex.cfg: password is not set\n"},
      {"password without value",
       "username = Robo\npassword =\nuserlist = users.lst\n", true,
       "Vex.cfg: password is not set\n"},
      {"blank password",
       "username = Robo\npassword = \t\nuserlist = users.lst\n", true,
       "Vex.cfg: password is empty\n"},
      // It would only log failed connections to 255.255.255.255.
      {"no server", kAccount, true, "Vex.cfg: server is not set\n"},
      {"blank server", kAccount + "server =  \n", true,
       "Vex.cfg: server is empty\n"},
  };
  for (const Case& c : kCases) {
    std::filesystem::remove("VexU.lst");
    std::filesystem::remove("users.lst");
    WriteFile("Vex.cfg", c.config);
    if (c.userListExists) {
      WriteFile("users.lst", "");
      WriteFile("VexU.lst", "");
    }
    FakePlatform net;
    CommandTable table;
    ChatBot fresh(net, table);
    InstanceLock freshLock;
    Capture caseOut;
    Capture caseErr;
    EXPECT_EQ(
        StartUp(fresh, net, freshLock, caseOut.stream(), caseErr.stream()),
        std::optional<int>(1))
        << c.what;
    EXPECT_EQ(caseOut.Text(), "") << c.what;
    EXPECT_EQ(caseErr.Text(), c.message) << c.what;
    EXPECT_TRUE(net.connectAddresses.empty()) << c.what;
  }
}

TEST_F(StartUpTest, AByteOrderMarkBeforeTheFirstKeyIsSkipped) {
  WriteFile("Vex.cfg",
            "\xEF\xBB\xBFusername = Robo\npassword = secretpw\n"
            "userlist = users.lst\nserver = 10.0.0.1\n");
  WriteFile("users.lst", "\xEF\xBB\xBFOwner 100\n");
  EXPECT_EQ(Run(), std::nullopt) << err.Text();
  EXPECT_EQ(bot.settings().userName, "Robo");
  EXPECT_EQ(bot.accessList().LevelOf("Owner"), 100);
  EXPECT_EQ(ReadFile("Vex.log").find("Unrecognized"), std::string::npos);
}

TEST_F(StartUpTest, ALockFileLeftByAnEndedBotStopsNobody) {
  WriteFile("Vex.lock", "999999\n");
  WriteFile("Vex.cfg",
            "username = Robo\npassword = secretpw\nuserlist = users.lst\n"
            "server = 10.0.0.1\n");
  WriteFile("users.lst", "");
  EXPECT_EQ(Run(), std::nullopt) << err.Text();
  EXPECT_EQ(ReadFile("Vex.lock"), std::to_string(::getpid()) + "\n");
}

TEST_F(StartUpTest, ASecondBotInTheDirectoryIsTurnedAway) {
  WriteFile("Vex.cfg",
            "username = Robo\npassword = secretpw\nuserlist = users.lst\n"
            "server = 10.0.0.1\n");
  WriteFile("users.lst", "");
  ASSERT_EQ(Run(), std::nullopt) << err.Text();
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(ReadFile("Vex.lock"), pid + "\n");
  const std::string logBefore = ReadFile("Vex.log");

  FakePlatform net;
  CommandTable table;
  ChatBot second(net, table);
  InstanceLock secondLock;
  Capture secondOut;
  Capture secondErr;
  EXPECT_EQ(
      StartUp(second, net, secondLock, secondOut.stream(), secondErr.stream()),
      std::optional<int>(1));
  EXPECT_EQ(secondErr.Text(), "Vex.lock: another vex (pid " + pid +
                                  ") is running in this directory\n");
  EXPECT_EQ(secondOut.Text(), "");
  // The second bot wrote nothing, not even to the log.
  EXPECT_EQ(ReadFile("Vex.log"), logBefore);
  EXPECT_FALSE(second.logFile().IsOpen());

  // Once the first lets go, the next one starts.
  lock.Release();
  Capture thirdErr;
  EXPECT_EQ(
      StartUp(second, net, secondLock, secondOut.stream(), thirdErr.stream()),
      std::nullopt)
      << thirdErr.Text();
}

TEST_F(StartUpTest, ALogThatCannotBeOpenedDoesNotStopTheBot) {
  std::filesystem::create_directory("Vex.log");
  WriteFile("Vex.cfg",
            "username = Robo\npassword = secretpw\nuserlist = users.lst\n"
            "server = 10.0.0.1\n");
  WriteFile("users.lst", "");
  EXPECT_EQ(Run(), std::nullopt);
  EXPECT_EQ(out.Text(), "");
  EXPECT_EQ(err.Text(),
            "Vex.log: cannot open: Is a directory; running without a log\n");
  EXPECT_FALSE(bot.logFile().IsOpen());
  EXPECT_EQ(bot.Log("nowhere"), 0);
}

TEST_F(StartUpTest, TheOwnersAnswersAreReadAndTheirBadLinesLogged) {
  WriteFile("Vex.cfg",
            "username = Robo\npassword = secretpw\nuserlist = users.lst\n"
            "server = 10.0.0.1\nresponses = responses.txt\n");
  WriteFile("users.lst", "");
  WriteFile("responses.txt",
            "; answers\nwhat is vex* = %n: a channel bot\nno reply =\n"
            "who made you* = My owner.\n");
  EXPECT_EQ(Run(), std::nullopt) << err.Text();
  EXPECT_EQ(err.Text(), "");
  EXPECT_EQ(bot.conversation().ownerResponses().size(), 2u);
  const std::string log = ReadFile("Vex.log");
  const size_t skipped =
      log.find(" Skipped responses.txt line 3: no reply after '='.\r\n");
  const size_t read =
      log.find(" Read the owner's answers from responses.txt: 2 answers.\r\n");
  EXPECT_NE(skipped, std::string::npos) << log;
  EXPECT_NE(read, std::string::npos) << log;
  EXPECT_LT(skipped, read) << log;
}

TEST_F(StartUpTest, AnswersThatCannotBeReadAreToldAndTheBotRunsWithout) {
  WriteFile("Vex.cfg",
            "username = Robo\npassword = secretpw\nuserlist = users.lst\n"
            "server = 10.0.0.1\nresponses = missing.txt\n");
  WriteFile("users.lst", "");
  EXPECT_EQ(Run(), std::nullopt);
  const std::string told =
      "Cannot read the owner's answers: missing.txt: cannot open: No such "
      "file or directory; talking without them.";
  EXPECT_EQ(err.Text(), told + "\n");
  EXPECT_NE(ReadFile("Vex.log").find(" " + told + "\r\n"), std::string::npos);
  EXPECT_TRUE(bot.conversation().ownerResponses().empty());
  EXPECT_EQ(out.Text(), "");
}

TEST_F(StartUpTest, ASuccessfulStartUpLeavesTheBotReadyToConnect) {
  // 249 characters of name and password together are the most that fit.
  const std::string name(126, 'u');
  const std::string password(123, 'p');
  WriteFile("Vex.cfg", "server = 10.1.2.3\nusername = " + name +
                           "\npassword = " + password +
                           "\nhome = Main Hall\nuserlist = users.lst\n"
                           "colour = red\n");
  WriteFile("users.lst", "bob 100\n");
  EXPECT_EQ(Run(), std::nullopt);
  EXPECT_EQ(out.Text(), "");
  EXPECT_EQ(err.Text(), "");
  EXPECT_EQ(bot.settings().userName, name);
  EXPECT_EQ(bot.home().homeChannel(), "Main Hall");
  EXPECT_EQ(bot.accessList().LevelOf("bob"), 100);
  // The log in the working directory is open; it begins with the version
  // and the directory, then what reading the files skipped.
  const std::string log = ReadFile("Vex.log");
  EXPECT_EQ(log.substr(25, log.find("\r\n") - 25),
            std::string("Vex ") + VersionText() + " starting in " +
                std::filesystem::current_path().string() + " (pid " +
                std::to_string(::getpid()) + ").");
  EXPECT_NE(
      log.find("Unrecognized token \"colour\" in config file line 6.\r\n"),
      std::string::npos);
  vex::testing::FakeConnection& server = platform.AddConnection();
  ASSERT_EQ(bot.ConnectAndJoin(), 1);
  bot.DispatchEvent("2010 NAME Robo");
  // The login line of 255 bytes books the clock full: the join waits.
  EXPECT_EQ(server.sent, "\x03\x04" + name + "\r\n" + password + "\r\n");
  ASSERT_EQ(bot.output().Waiting(), 1);
  EXPECT_EQ(bot.output().InOrder().front()->bytes, "/join Main Hall\r\n");
  EXPECT_EQ(ReadFile("Vex.log").find(password), std::string::npos);
}

}  // namespace
}  // namespace vex
