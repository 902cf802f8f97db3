#include "upgrader/upgrader_run.h"

#include <gtest/gtest.h>

#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "toolkit/fatal_stop.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

constexpr std::size_t kPlayerV19 = 1355, kPlayerV20 = 1357;

const char* const kSectionFiles[] = {"DATA\\KING.DAT",   "DATA\\MAIL.DAT",     "DATA\\RQUESTS.DAT",
                                     "DATA\\DRINKS.DAT", "DATA\\PLMARKET.DAT", "DATA\\WANTED.DAT"};

struct Installation {
  MemoryDisk disk;
  ScriptedConsole console;
  SetClock clock{CalendarDate{2026, 12, 20}};
  Host host{console, disk, clock};

  explicit Installation(std::vector<std::string> answers = {"Y"}) : console(std::move(answers)) {
    disk.addFile("DATA\\USERS.DAT", Bytes(3 * kPlayerV19));
    disk.addFile("DATA\\NPCS.DAT", Bytes(kPlayerV19));
    for (const char* name : kSectionFiles) disk.addFile(name, bytesOf(name));
  }
  int run() { return runUpgrader(host); }
};

const std::string kRule = [] {
  std::string rule;
  for (int i = 0; i < 51; ++i) rule += "\u2500";
  return rule;
}();

const std::string kStartScreen = "{clear}{LightGray}\n{LightMagenta}" + kRule +
                                 "\n{Magenta} Quorvex Upgrader, version {LightBlue}0.19{Magenta}  to  {Yellow}0.20\n"
                                 "{LightMagenta}" + kRule +
                                 "\n\n{LightGreen}This program will Update the following files :\n"
                                 "{LightCyan} DATA\\USERS.DAT\n DATA\\NPCS.DAT\n\n\n"
                                 "{LightRed}You should backup your Quorvex game (all files) before proceeding.\n"
                                 "{Green}\nGo ahead with Conversion ? (Y/[N])";

const std::string kSuccessEnd =
    "{Yellow}DONE!\n{Green}You should view the file {LightCyan}README!{Green}, before doing anything else.\n\n\n"
    "{White}If you plan to allow the NPCs to marry and have kids then you\n"
    "should reset the NPC data file through the editor.exe program.\n"
    "You should do this because otherwise there will be a shortage of female\n"
    "NPC's (Unless you create the females manually).\n\n\n*Press a key*\n";

const std::string kFailureEnd =
    "\n\n{White}Something went wrong! Replace your backup and repeat the process.\n"
    "Read the update docs carefully before attempting to run this program.\n"
    "You might be trying to upgrade an too old version of Quorvex.\n\n*Press a key*\n";

TEST(UpgraderRunTest, TheWholeRunTextsAndColours) {
  Installation game;
  EXPECT_EQ(game.run(), 0);
  EXPECT_EQ(game.console.transcript(),
            kStartScreen + " Yes\n\n{clear}\n" +
                "Converting {LightCyan}DATA\\USERS.DAT{Green} to {Yellow}0.20{Green} format...{White} DONE.\n"
                "{Green}Converting {LightCyan}DATA\\NPCS.DAT{Green} to {Yellow}0.20{Green} format...{White} DONE.\n"
                "{LightCyan}QUORVEX.CFG{LightRed} not found. Skipped.\n\n\n"
                "{White}***************************************************\n" +
                kSuccessEnd);
  EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT")->size(), 3 * kPlayerV20);
  EXPECT_EQ(game.disk.contents("DATA\\NPCS.DAT")->size(), kPlayerV20);
  for (const char* name : kSectionFiles) EXPECT_EQ(game.disk.contents(name), bytesOf(name)) << name;
  EXPECT_EQ(game.disk.fileNames().size(), 8u);
}

TEST(UpgraderRunTest, EveryRecordGetsItsTwoFivesAndTheFilesStayInOrder) {
  Installation game;
  Bytes users(3 * kPlayerV19);
  for (std::size_t r = 0; r < 3; ++r) users[r * kPlayerV19 + 66] = static_cast<std::uint8_t>('a' + r);
  game.disk.addFile("DATA\\USERS.DAT", users);
  game.run();
  Bytes out = *game.disk.contents("DATA\\USERS.DAT");
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(out[r * kPlayerV20 + 66], 'a' + r);
    EXPECT_EQ(Bytes(out.begin() + r * kPlayerV20 + 1353, out.begin() + (r + 1) * kPlayerV20), (Bytes{5, 0, 5, 0}));
  }
}

TEST(UpgraderRunTest, DecliningTouchesNothing) {
  for (const char* answer : {"N", ""}) {
    Installation game({answer});
    auto before = game.disk.durableFiles();
    EXPECT_EQ(game.run(), 0);
    EXPECT_EQ(game.console.transcript(), kStartScreen + " No\n\n\n{LightRed}Aborted.\n");
    EXPECT_EQ(game.disk.durableFiles(), before);
  }
}

TEST(UpgraderRunTest, MissingFilesAreReportedAndOnlyTheNonPlayerCharactersFailTheRun) {
  Installation noKing;
  noKing.disk.erase("DATA\\KING.DAT");
  EXPECT_EQ(noKing.run(), 0);
  EXPECT_NE(noKing.console.text().find("Converting DATA\\NPCS.DAT to 0.20 format... DONE.\n"
                                       "DATA\\KING.DAT not found. Skipped.\nQUORVEX.CFG not found. Skipped.\n"),
            std::string::npos);
  EXPECT_TRUE(noKing.console.transcript().ends_with(kSuccessEnd));

  Installation noSections;
  for (const char* name : kSectionFiles) noSections.disk.erase(name);
  EXPECT_EQ(noSections.run(), 0);
  std::string reports;
  for (const char* name : kSectionFiles) reports += std::string(name) + " not found. Skipped.\n";
  EXPECT_NE(noSections.console.text().find(reports), std::string::npos);

  Installation noUsers;
  noUsers.disk.erase("DATA\\USERS.DAT");
  EXPECT_EQ(noUsers.run(), 0);
  EXPECT_NE(noUsers.console.text().find("DATA\\USERS.DAT not found. Skipped.\nConverting DATA\\NPCS.DAT"),
            std::string::npos);

  Installation noNpcs;
  noNpcs.disk.erase("DATA\\NPCS.DAT");
  EXPECT_EQ(noNpcs.run(), 1);
  EXPECT_EQ(noNpcs.disk.contents("DATA\\USERS.DAT")->size(), 3 * kPlayerV20);
  EXPECT_TRUE(noNpcs.console.transcript().ends_with(kFailureEnd));
}

TEST(UpgraderRunTest, APlayerFileFailureNamesFilexAndFailsTheRun) {
  Installation game;
  game.disk.injectFault({.nth = 2, .error = 101, .op = DiskOp::Write, .file = "DATA\\NPCS.TMP"});
  game.disk.addFile("DATA\\NPCS.DAT", Bytes(3 * kPlayerV19));
  EXPECT_EQ(game.run(), 1);
  EXPECT_NE(game.console.text().find("Converting DATA\\NPCS.DAT to 0.20 format...File-Alert! Unable to WRITE : FILEX\n"
                                     "DATA\\NPCS.DAT left unchanged.\n"),
            std::string::npos);
  EXPECT_EQ(game.disk.contents("DATA\\NPCS.DAT"), Bytes(3 * kPlayerV19));
  EXPECT_TRUE(game.console.transcript().ends_with(kFailureEnd));
}

}  // namespace
}  // namespace quorvex
