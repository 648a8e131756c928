// kick and ban with a reason, bans with a time lifted when they are up, the
// ban list, and the ban file across a restart.

#include "moderation/ban_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/format.h"
#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::BotTest;
using ::vex::testing::ReadFile;
using ::vex::testing::WriteFile;

// Operator flag as the bot's own channel flags carry it; the user events below write it as 0002,
// and 0010 is a user without it.
constexpr int32_t kOps = 0x02;

// A logged-in bot with operator rights, and Ann at level 100 who may command it. She is marked
// validated directly, so no password exchange shows up in the output that the tests compare.
class BanCommandTest : public BotTest {
 protected:
  BanCommandTest() {
    platform.SetWallClock(2027, 1, 4, 21, 0, 0);
    Configure([&](Settings& settings) { settings.accessPassword = "Secret"; });
    ConnectBot();
    // Confirms the login under the bot's name. Without it a ban that is up would not be lifted, as
    // the restart test below shows.
    Event("2010 NAME Robo");
    EnterChannel({"Ann", "Bob", "Carl"}, kOps);
    bot.AddAccess("Ann", 0, 100);
    bot.mutableSeenList().SetValidated("Ann");
  }

  // What the bot sends for Ann's whisper, within the server's answer time.
  std::string Command(const std::string& text) {
    // Clears what earlier steps left waiting, so the result belongs to this whisper alone. The 5
    // seconds that follow count towards the time of any ban just made.
    DrainQueue();
    NewOutput();
    Event(Format("1004 WHISPER Ann 0010 \"%s\"", text.c_str()));
    Seconds(5);
    return NewOutput();
  }
  // Lets `seconds` pass a second at a time, as the receive loop's idle
  // ticks would.
  void Seconds(int seconds) {
    // Single steps give the bot an idle tick in every second. One jump would give it a single tick
    // and could not show in which second an unban goes out.
    for (int second = 0; second < seconds; ++second) {
      platform.Advance(1);
      bot.FlushQueue();
      bot.OnIdle();
    }
  }
  std::string BanFile() const { return dir.File("VexB.lst"); }
};

TEST_F(BanCommandTest, ReasonsAndTimesReachTheServerAsTyped) {
  struct Case {
    const char* whisper;
    const char* output;
  };
  // The server gets only the name and the reason; the time is kept by the bot and told to Ann.
  // "ban Bob 90 spamming" sends "/ban Bob spamming" and answers 1 hour 30 minutes. The largest
  // time, 525600 minutes, is 365 days of 1440 minutes.
  const Case cases[] = {
      {"kick Bob calm down", "/kick Bob calm down\r\n"},
      {"kick Bob", "/kick Bob\r\n"},
      {"kick Bob   two  blanks  ", "/kick Bob two  blanks\r\n"},
      // kick takes no time: a number is part of the reason.
      {"kick Bob 60 seconds to calm", "/kick Bob 60 seconds to calm\r\n"},
      {"ban Bob spamming links", "/ban Bob spamming links\r\n"},
      {"ban Bob", "/ban Bob\r\n"},
      {"ban Bob 60", "/ban Bob\r\n/w Ann Bob is banned for 1 hour.\r\n"},
      {"ban Bob 90 spamming",
       "/ban Bob spamming\r\n/w Ann Bob is banned for 1 hour 30 minutes.\r\n"},
      {"ban Bob +1", "/ban Bob\r\n/w Ann Bob is banned for 1 minute.\r\n"},
      {"ban Bob 525600", "/ban Bob\r\n/w Ann Bob is banned for 365 days.\r\n"},
      // A time that is no whole number of minutes within a year bans
      // nobody.
      {"ban Bob 0", "/w Ann Usage: ban <name> [minutes] [reason]\r\n"},
      {"ban Bob 525601", "/w Ann Usage: ban <name> [minutes] [reason]\r\n"},
      {"ban Bob -5", "/w Ann Usage: ban <name> [minutes] [reason]\r\n"},
      {"ban Bob 1.5", "/w Ann Usage: ban <name> [minutes] [reason]\r\n"},
      {"ban Bob 10m", "/w Ann Usage: ban <name> [minutes] [reason]\r\n"},
      {"ban Bob 99999999999",
       "/w Ann Usage: ban <name> [minutes] [reason]\r\n"},
      // The target's rank is judged as before, the reason aside.
      {"ban ann 5 bye", "/w Ann Insufficient privilege.\r\n"},
      {"kick Ann bye", "/w Ann Insufficient privilege.\r\n"},
      {"ban", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Command(c.whisper), c.output) << c.whisper;
    // The rows share one bot, so Bob's ban is dropped before the next row starts.
    bot.ForgetBan("Bob", "");
  }
}

TEST_F(BanCommandTest, AReasonIsCutToTheLongestLine) {
  const std::string reason(400, 'x');
  const std::string sent = Command("ban Bob " + reason);
  ASSERT_EQ(sent.rfind("/ban Bob xxx", 0), 0u) << sent;
  const std::string line = sent.substr(0, sent.find("\r\n"));
  // Exactly the limit: a longer line would not be allowed, and a shorter one would lose text that
  // still fits.
  EXPECT_EQ(line.size(), bot.LongestText(line));
  // The book keeps what the channel saw.
  ASSERT_NE(bot.banBook().Find("Bob"), nullptr);
  // The stored reason is the cut one, so the ban list cannot show words that were never sent.
  EXPECT_EQ("/ban Bob " + bot.banBook().Find("Bob")->reason, line);
}

TEST_F(BanCommandTest, ATimedBanIsLiftedWhenItIsUpAndNotBefore) {
  EXPECT_EQ(
      Command("ban Bob 1 spamming links"),
      "/ban Bob spamming links\r\n/w Ann Bob is banned for 1 minute.\r\n");
  // The ban is on disk as soon as it is made, so a restart before its end would still know of it.
  EXPECT_NE(ReadFile(BanFile()).find("Bob\t"), std::string::npos);
  // The 5 seconds of Command, and 54 more: not yet.
  Seconds(54);
  EXPECT_EQ(NewOutput(), "");
  Seconds(1);
  EXPECT_EQ(NewOutput(), "/unban Bob\r\n");
  EXPECT_EQ(bot.banBook().Find("Bob"), nullptr);
  EXPECT_EQ(ReadFile(BanFile()).find("Bob\t"), std::string::npos);
  // Lifting strikes the ban from the book and the file, so later ticks do not send the unban
  // again.
  Seconds(120);
  EXPECT_EQ(NewOutput(), "");
}

TEST_F(BanCommandTest, ABanThatIsUpWaitsForOperatorRights) {
  Command("ban Bob 1");
  Event("1009 USER Robo 0010");  // rights lost
  // The ban is up after 60 seconds, but without operator rights the bot holds the unban back and
  // keeps the ban as due. The first tick after the rights return sends it.
  Seconds(120);
  EXPECT_EQ(NewOutput(), "");
  Event("1009 USER Robo 0002");
  Seconds(1);
  EXPECT_EQ(NewOutput(), "/unban Bob\r\n");
}

TEST_F(BanCommandTest, UnbanAndAnUntimedBanStrikeTheTime) {
  Command("ban Bob 1");
  Command("ban Carl 1");
  // Banned again without a time: no longer lifted.
  Command("ban Bob for good");
  EXPECT_EQ(Command("unban Carl"), "/unban Carl\r\n");
  EXPECT_EQ(bot.banBook().Find("Carl"), nullptr);
  // Well past the minute both bans were given, so a time left behind for either name would show as
  // an unban here.
  Seconds(120);
  EXPECT_EQ(NewOutput(), "");
  ASSERT_NE(bot.banBook().Find("Bob"), nullptr);
  EXPECT_EQ(bot.banBook().Find("Bob")->until, 0);
}

TEST_F(BanCommandTest, TheBanListShowsWhoWhenHowLongAndWhy) {
  EXPECT_EQ(Command("bans"), "/w Ann I hold no bans made by command.\r\n");
  Command("ban Bob 60 spamming links");
  // When the list is asked for, Bob's ban is 5 + 600 + 5 = 610 seconds old, told as 10 minutes. Of
  // its 3600 seconds 2990 are left, told as 49 minutes, since both are rounded down. Carl's ban is
  // 5 seconds old.
  Seconds(600);
  Command("ban Carl");
  EXPECT_EQ(Command("bans"),
            "/w Ann Bans, newest first:\r\n"
            "/w Ann Carl, by Ann less than a minute ago, until unbanned\r\n"
            "/w Ann Bob, by Ann 10 minutes ago, for 49 minutes more: spamming "
            "links\r\n"
            "/w Ann End of the ban list.\r\n");
}

TEST_F(BanCommandTest, AFloodOfBansListsABoundedNumber) {
  // Recorded directly, without 40 whispers and the waits between them. The list shows the newest
  // 30, u39 down to u10, so u9 is the first left out and 10 remain to be counted.
  for (int i = 0; i < 40; ++i) {
    bot.RecordBan({"u" + std::to_string(i), "Ann", platform.wall, 0, ""}, "");
  }
  const std::string listed = Command("bans");
  EXPECT_NE(listed.find("/w Ann u39, by Ann"), std::string::npos);
  EXPECT_EQ(listed.find("/w Ann u9, by Ann"), std::string::npos);
  EXPECT_NE(listed.find("/w Ann 10 more bans not shown.\r\n"),
            std::string::npos);
  // Goes far enough to fill the book, so both the number of bans and the size of the file must
  // stop growing.
  for (int i = 40; i < 2000; ++i) {
    bot.RecordBan({"u" + std::to_string(i), "Ann", platform.wall, 0, ""}, "");
  }
  EXPECT_EQ(bot.banBook().bans().size(), BanBook::kMostBans);
  EXPECT_LT(std::filesystem::file_size(BanFile()), size_t{64} << 10);
}

// A bot that starts from files, as a restart does.
class BanRestartTest : public BotTest {
 protected:
  // Writes the files before a test calls Setup, which reads them. Here Ann's level comes from the
  // user list file and not from AddAccess.
  BanRestartTest() {
    platform.SetWallClock(2027, 1, 4, 21, 0, 0);
    WriteFile(dir.File("users.lst"), "Ann 100\n");
    WriteFile(configPath,
              "username = Robo\npassword = pw\nserver = 10.0.0.1\n"
              "home = Main\naccesspassword = Secret\nuserlist = " +
                  dir.File("users.lst") + "\n");
  }
  // Initialized after the base class, which owns `dir`, and before the constructor body, which
  // already writes to this path.
  std::string configPath = dir.File("Vex.cfg");
};

TEST_F(BanRestartTest, ABanMadeBeforeARestartIsLiftedOnTime) {
  const int64_t now = platform.wall;
  // The fields are name, end, time of the ban, requester and reason: Bob was banned 30 seconds ago
  // and has 30 seconds left.
  WriteFile(dir.File("VexB.lst"), Format("Bob\t%lld\t%lld\tAnn\tspamming\n",
                                         static_cast<long long>(now + 30),
                                         static_cast<long long>(now - 30)));
  ASSERT_EQ(bot.Setup(configPath.c_str()), 1) << bot.setupError();
  EXPECT_TRUE(bot.KeepsBans());
  ConnectBot();
  EnterChannel({"Ann"}, kOps);
  // Up while the login is not yet confirmed: the unban waits for it.
  for (int second = 0; second < 40; ++second) {
    // 40 seconds take the ban past its end. The bot has operator rights by now, so only the
    // unconfirmed login holds the unban back.
    platform.Advance(1);
    bot.OnIdle();
  }
  EXPECT_EQ(Output().find("/unban"), std::string::npos);
  Event("2010 NAME Robo");
  bot.OnIdle();
  bot.FlushQueue();
  EXPECT_NE(Output().find("/unban Bob\r\n"), std::string::npos) << Output();
  // Lifting a ban read from the file also strikes it there, or the next start would find it due
  // again.
  EXPECT_EQ(ReadFile(dir.File("VexB.lst")).find("Bob\t"), std::string::npos);
}

TEST_F(BanRestartTest, AnUnreadableBanFileIsToldAndLeftAlone) {
  // A directory cannot be read as a ban file. Setup must still succeed, with the fault logged and
  // the keeping of bans switched off.
  std::filesystem::create_directory(dir.File("VexB.lst"));
  ASSERT_EQ(bot.Setup(configPath.c_str()), 1) << bot.setupError();
  EXPECT_FALSE(bot.KeepsBans());
  EXPECT_NE(LogText().find("Cannot read the ban file: "), std::string::npos)
      << LogText();
  ConnectBot();
  EnterChannel({"Ann", "Bob"}, kOps);
  // This fixture does not mark Ann as validated, so she has to give the password before her ban is
  // obeyed. Its reply is then thrown away.
  Event("1004 WHISPER Ann 0010 \"validate Secret\"");
  DrainQueue();
  NewOutput();
  Event("1004 WHISPER Ann 0010 \"ban Bob 5\"");
  DrainQueue();
  const std::string sent = NewOutput();
  // The ban itself still reaches the server; what the bot cannot promise is the unban, and Ann is
  // told so.
  EXPECT_EQ(sent.rfind("/ban Bob\r\n", 0), 0u) << sent;
  EXPECT_NE(sent.find("cannot lift the ban of Bob on time"), std::string::npos)
      << sent;
  // The bot must not put a new file in place of one it could not read, as that would wipe out the
  // bans the owner may still recover.
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("VexB.lst")));
}

}  // namespace
}  // namespace vex
