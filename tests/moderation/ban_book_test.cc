// The bans the bot keeps: what the file holds across a restart, which ban
// is due, and how many are kept.

#include "moderation/ban_book.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bot_fixture.h"

namespace vex {
namespace {

using ::vex::testing::ReadFile;
using ::vex::testing::TempDir;
using ::vex::testing::WriteFile;

// Keeps the order of bans(), newest first, so comparing names also checks the order.
std::vector<std::string> Names(const BanBook& book) {
  std::vector<std::string> names;
  for (const BanBook::Ban& ban : book.bans()) names.push_back(ban.name);
  return names;
}

TEST(BanBookTest, ABanIsFoundRenewedAndRemovedByItsNameInAnyCase) {
  BanBook book;
  // The values are name, requester, time of the ban, time it ends and reason. An end of 0 means
  // the ban has none.
  book.Add({"Bob", "Ann", 100, 0, "spamming links"});
  book.Add({"Carl", "Ann", 110, 170, ""});
  ASSERT_NE(book.Find("BOB"), nullptr);
  EXPECT_EQ(book.Find("bob")->reason, "spamming links");
  // Banned again: the newer ban holds, once.
  book.Add({"bob", "Dave", 120, 180, "again"});
  // The renewed ban moves ahead of Carl's, although Bob was first banned before him, and takes the
  // newer spelling of the name.
  EXPECT_EQ(Names(book), (std::vector<std::string>{"bob", "Carl"}));
  EXPECT_EQ(book.Find("Bob")->requester, "Dave");
  EXPECT_TRUE(book.Remove("BOB"));
  // A second removal finds nothing, which also shows that the renewal replaced the older ban
  // instead of hiding it.
  EXPECT_FALSE(book.Remove("Bob"));
  EXPECT_EQ(Names(book), std::vector<std::string>{"Carl"});
}

TEST(BanBookTest, TheFileGivesBackEveryBanAfterARestart) {
  TempDir dir;
  const std::string path = dir.File("VexB.lst");
  BanBook book;
  // Tabs separate the fields in the file, so the one inside this reason has to become a blank, or
  // the line would read back with a field too many.
  book.Add({"Bob", "Ann", 1767546400, 1767550000, "spamming\tlinks again"});
  book.Add({"Carl", "Owner", 1767546500, 0, ""});
  // A line starting with a semicolon is a comment in this file, so this name must be written in a
  // way that still reads back as a ban.
  book.Add({";x", "Owner", 1767546600, 0, "a name like a comment"});
  std::string failure;
  ASSERT_EQ(book.Save(path, &failure), 1) << failure;
  // In the file the end comes before the time of the ban, the reverse of their order in the
  // struct.
  EXPECT_NE(ReadFile(path).find(
                "Bob\t1767550000\t1767546400\tAnn\tspamming links again\r\n"),
            std::string::npos)
      << ReadFile(path);

  BanBook restarted;
  std::vector<std::string> notes;
  ASSERT_TRUE(restarted.Load(
      path, [&](const std::string& note) { notes.push_back(note); }, &failure));
  // Load reports each line it skips, so no notes means that every saved line was understood.
  EXPECT_TRUE(notes.empty());
  ASSERT_EQ(Names(restarted), (std::vector<std::string>{";x", "Carl", "Bob"}));
  const BanBook::Ban& bob = restarted.bans()[2];
  EXPECT_EQ(bob.requester, "Ann");
  EXPECT_EQ(bob.bannedAt, 1767546400);
  EXPECT_EQ(bob.until, 1767550000);
  EXPECT_EQ(bob.reason, "spamming links again");
  EXPECT_EQ(restarted.bans()[1].until, 0);
  // A ban is due from the very second it ends, not one before. The two bans ending at 0 must not
  // count, or this would already be true.
  EXPECT_FALSE(restarted.AnyDue(1767549999));
  EXPECT_TRUE(restarted.AnyDue(1767550000));
}

TEST(BanBookTest, WhatCannotBeReadIsSaidAndKeepsTheBansHeld) {
  TempDir dir;
  const std::string path = dir.File("VexB.lst");
  BanBook book;
  std::string failure;
  // No file yet: no bans.
  EXPECT_TRUE(book.Load(path, nullptr, &failure));
  EXPECT_TRUE(book.empty());

  WriteFile(path,
            "; comment\n"
            "Bob\t200\t100\tAnn\tfine\n"
            "Carl\tsoon\t100\tAnn\tx\n"
            "Dave\t200\n"
            "\t200\t100\tAnn\tx\n"
            "Eve\t-5\t100\tAnn\tx\n" +
                std::string("Zed\t200\t100\tAnn\t") + std::string(2000, 'z') +
                "\nFay\t300\t100\tAnn\tafter a long line\n");
  std::vector<std::string> notes;
  ASSERT_TRUE(book.Load(
      path, [&](const std::string& note) { notes.push_back(note); }, &failure));
  // Lines further down count as newer, so Fay comes before Bob.
  EXPECT_EQ(Names(book), (std::vector<std::string>{"Fay", "Bob"}));
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[0], "Skipped " + path +
                          " line 3: not a ban (name, until, banned at, by and "
                          "reason, apart by tabs).");
  EXPECT_NE(notes[3].find(" line 6: "), std::string::npos);
  EXPECT_EQ(notes[4],
            "Skipped " + path + " line 7: longer than 1023 characters.");

  std::filesystem::remove(path);
  // A directory under the file's name makes reading fail, unlike a missing file, which loads as an
  // empty book. The failed load must keep the bans already held.
  std::filesystem::create_directory(path);
  EXPECT_FALSE(book.Load(path, nullptr, &failure));
  EXPECT_EQ(Names(book), (std::vector<std::string>{"Fay", "Bob"}));
  EXPECT_NE(failure.find("VexB.lst"), std::string::npos) << failure;
}

TEST(BanBookTest, DueBansComeLongestOverdueFirst) {
  BanBook book;
  book.Add({"A", "x", 0, 300, ""});
  book.Add({"B", "x", 0, 100, ""});
  book.Add({"C", "x", 0, 0, ""});
  book.Add({"D", "x", 0, 200, ""});
  EXPECT_EQ(book.Due(99), std::vector<std::string>{});
  // Ordered by end, not by when they were added: B ends at 100, D at 200. Asking does not remove
  // them, as the next call returns both again.
  EXPECT_EQ(book.Due(200), (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(book.Due(1'000'000), (std::vector<std::string>{"B", "D", "A"}));
  // The idle tick's question follows every change of the bans.
  EXPECT_FALSE(book.AnyDue(99));
  EXPECT_TRUE(book.AnyDue(100));
  book.Remove("B");
  // With B gone the earliest end is D's 200, so 199 is too soon.
  EXPECT_FALSE(book.AnyDue(199));
  EXPECT_TRUE(book.AnyDue(200));
  book.Add({"D", "x", 0, 0, "for good now"});
  // D's new ban has no end, which takes 200 out of the reckoning and leaves A's 300 as the
  // earliest.
  EXPECT_FALSE(book.AnyDue(299));
  book.Remove("A");
  EXPECT_FALSE(book.AnyDue(1'000'000));
}

TEST(BanBookTest, AFloodOfBansKeepsTheBookBounded) {
  BanBook book;
  book.Add({"timed0", "x", 0, 500, ""});
  // Together with timed0 this fills the book exactly. Add returns the name of the ban it pushed
  // out, so an empty answer means nothing was lost.
  for (size_t i = 0; i < BanBook::kMostBans - 1; ++i) {
    EXPECT_EQ(book.Add({"u" + std::to_string(i), "x", 0, 0, ""}), "");
  }
  // Full: the oldest ban without a time goes, the timed one stays.
  EXPECT_EQ(book.Add({"more", "x", 0, 0, ""}), "u0");
  EXPECT_EQ(book.bans().size(), BanBook::kMostBans);
  EXPECT_NE(book.Find("timed0"), nullptr);

  BanBook timed;
  // Runs one past the limit. With no untimed ban to give up, the oldest timed one, t0, has to go.
  for (size_t i = 0; i <= BanBook::kMostBans; ++i) {
    timed.Add({"t" + std::to_string(i), "x", 0, 100, ""});
  }
  EXPECT_EQ(timed.bans().size(), BanBook::kMostBans);
  EXPECT_EQ(timed.Find("t0"), nullptr);
  EXPECT_NE(timed.Find("t1"), nullptr);
}

}  // namespace
}  // namespace vex
