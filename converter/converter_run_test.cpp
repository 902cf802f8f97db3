#include "converter/converter_run.h"

#include <gtest/gtest.h>

#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "toolkit/fatal_stop.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

constexpr std::size_t kPlayerV17 = 1313, kPlayerV18 = 1355;

struct Installation {
  MemoryDisk disk;
  ScriptedConsole console;
  SetClock clock{CalendarDate{2026, 12, 20}};
  Host host{console, disk, clock};

  // Every file of a 0.17 game: records of zeros, which every conversion takes.
  explicit Installation(std::vector<std::string> answers = {"Y"}) : console(std::move(answers)) {
    disk.addFile("DATA\\USERS.DAT", Bytes(2 * kPlayerV17));
    disk.addFile("DATA\\NPCS.DAT", Bytes(kPlayerV17));
    disk.addFile("DATA\\KING.DAT", Bytes(263));
    disk.addFile("DATA\\MAIL.DAT", Bytes(2 * 1436));
    disk.addFile("DATA\\RQUESTS.DAT", Bytes(300));
    disk.addFile("DATA\\DRINKS.DAT", Bytes(3 * 212));
    disk.addFile("DATA\\PLMARKET.DAT", Bytes(149));
    disk.addFile("DATA\\WANTED.DAT", Bytes(79));
    disk.addFile("NODE\\ONLINERS.DAT", bytesOf("nodes"));
    disk.addFile("DATA\\QXINTRO2.ASC", bytesOf("intro"));
  }

  int run() { return runConverter(host); }
  std::string code(const char* file, std::size_t record) {
    Bytes bytes = *disk.contents(file);
    return std::string(bytes.begin() + record * kPlayerV18 + 1331, bytes.begin() + record * kPlayerV18 + 1346);
  }
};

const std::string kRule = [] {
  std::string rule;
  for (int i = 0; i < 51; ++i) rule += "\u2500";
  return rule;
}();

const std::string kStartScreen = "{clear}{LightGray}\n{LightMagenta}" + kRule +
                                 "\n{Magenta} Quorvex Converter, version {LightBlue}0.17{Magenta}  to  {Yellow}0.18\n"
                                 "{LightMagenta}" + kRule +
                                 "\n\n{LightGreen}This program will Convert the following files :\n"
                                 "{LightCyan} DATA\\USERS.DAT\n DATA\\NPCS.DAT\n DATA\\KING.DAT\n DATA\\MAIL.DAT\n"
                                 " DATA\\RQUESTS.DAT\n DATA\\DRINKS.DAT\n DATA\\PLMARKET.DAT\n DATA\\WANTED.DAT\n"
                                 " QUORVEX.CFG\n\n\n"
                                 "{LightRed}You should backup your Quorvex game (all files) before proceeding.\n"
                                 "{Green}\nGo ahead with Conversion ? (Y/[N])";

std::string progress(const char* name) {
  return std::string("{Green}Converting {LightCyan}") + name + "{Green} to {Yellow}0.18{Green} format...";
}

const std::string kSuccess =
    "\n\n{White}***************************************************\n{Yellow}DONE!\n"
    "{Green}You should view the file {LightCyan}README!{Green}, before doing anything else.\n\n\n"
    "{White}If you plan to allow the NPCs to marry and have kids then you\n"
    "should reset the NPC data file through the editor.exe program.\n"
    "You should do this because otherwise there will be a shortage of female\n"
    "NPC's (Unless you create the females manually).\n\n\n*Press a key*\n";

const std::string kFailure =
    "\n\n{White}Something went wrong! Replace your backup and repeat the process.\n"
    "Read the update docs carefully before attempting to run this program.\n"
    "You might be trying to upgrade an too old version of Quorvex.\n\n*Press a key*\n";

TEST(ConverterRunTest, TheWholeRunTextsAndColours) {
  Installation game;
  EXPECT_EQ(game.run(), 0);
  EXPECT_EQ(game.console.transcript(),
            kStartScreen + " Yes\n\n{clear}\n" +
                "the file {LightCyan}NODE\\ONLINERS.DAT{Green} has been deleted...\n"
                "the file {LightCyan}DATA\\QXINTRO2.ASC{Green} has been deleted...\n" +
                progress("DATA\\USERS.DAT").substr(7) + "{White} DONE.\n" + progress("DATA\\NPCS.DAT") + "{White} DONE.\n" +
                progress("DATA\\KING.DAT") + "{White} DONE.\n" + progress("DATA\\MAIL.DAT") + "{White} DONE.\n" +
                progress("DATA\\RQUESTS.DAT") + "{White} DONE.\n" + progress("DATA\\DRINKS.DAT") + "{White} DONE.\n" +
                progress("DATA\\PLMARKET.DAT") + "{White} DONE.\n" + progress("DATA\\WANTED.DAT") +
                "{White} DONE.\n{LightCyan}QUORVEX.CFG{LightRed} not found. Skipped.\n" + kSuccess);
  EXPECT_EQ(game.console.clears(), 2);
  EXPECT_FALSE(game.disk.hasFile("NODE\\ONLINERS.DAT"));
  EXPECT_FALSE(game.disk.hasFile("DATA\\QXINTRO2.ASC"));
  struct Size {
    const char* file;
    std::size_t bytes;
  };
  for (const Size& s : {Size{"DATA\\USERS.DAT", 2 * kPlayerV18}, Size{"DATA\\NPCS.DAT", kPlayerV18},
                        Size{"DATA\\KING.DAT", 267}, Size{"DATA\\MAIL.DAT", 2 * 1590}, Size{"DATA\\RQUESTS.DAT", 302},
                        Size{"DATA\\DRINKS.DAT", 3 * 223}, Size{"DATA\\PLMARKET.DAT", 151},
                        Size{"DATA\\WANTED.DAT", 81}}) {
    EXPECT_EQ(game.disk.contents(s.file)->size(), s.bytes) << s.file;
  }
  EXPECT_EQ(game.disk.fileNames().size(), 8u);  // no temporary file left behind
}

TEST(ConverterRunTest, CodesAreDrawnPlayersFirstThenNonPlayerCharacters) {
  Installation game;
  game.run();
  EXPECT_EQ(game.code("DATA\\USERS.DAT", 0), "AC0NRrUKYbFeE%D");
  EXPECT_EQ(game.code("DATA\\USERS.DAT", 1), "T4XyVt%uTKVeQ$S");
  EXPECT_EQ(game.code("DATA\\NPCS.DAT", 0), "fJ1Sy8g2$BJJgBm");

  Installation noPlayers;
  noPlayers.disk.erase("DATA\\USERS.DAT");
  noPlayers.run();
  EXPECT_EQ(noPlayers.code("DATA\\NPCS.DAT", 0), "AC0NRrUKYbFeE%D");
}

TEST(ConverterRunTest, DecliningTouchesNothing) {
  for (const char* answer : {"N", "", "n"}) {
    Installation game({"q", answer});
    auto before = game.disk.durableFiles();
    EXPECT_EQ(game.run(), 0);
    EXPECT_EQ(game.console.transcript(), kStartScreen + " No\n\n\n{LightRed}Aborted.\n") << answer;
    EXPECT_EQ(game.disk.durableFiles(), before);
  }
}

TEST(ConverterRunTest, AMissingPlayerFileDecidesTheVerdictOnlyForTheNonPlayerCharacters) {
  Installation noUsers;
  noUsers.disk.erase("DATA\\USERS.DAT");
  EXPECT_EQ(noUsers.run(), 0);
  EXPECT_NE(noUsers.console.text().find("DATA\\USERS.DAT not found. Skipped.\nConverting DATA\\NPCS.DAT"),
            std::string::npos);
  EXPECT_TRUE(noUsers.console.transcript().ends_with(kSuccess));

  Installation noNpcs;
  noNpcs.disk.erase("DATA\\NPCS.DAT");
  EXPECT_EQ(noNpcs.run(), 1);
  EXPECT_NE(noNpcs.console.text().find("DATA\\NPCS.DAT not found. Skipped.\nConverting DATA\\KING.DAT"),
            std::string::npos);
  EXPECT_TRUE(noNpcs.console.transcript().ends_with(kFailure));
  EXPECT_EQ(noNpcs.disk.contents("DATA\\WANTED.DAT")->size(), 81u);  // everything else is converted
}

TEST(ConverterRunTest, MissingSectionFilesAreReportedInOrderAndAreNoFailure) {
  Installation game;
  for (const char* name : {"DATA\\KING.DAT", "DATA\\MAIL.DAT", "DATA\\RQUESTS.DAT", "DATA\\DRINKS.DAT",
                           "DATA\\PLMARKET.DAT", "DATA\\WANTED.DAT"}) {
    game.disk.erase(name);
  }
  EXPECT_EQ(game.run(), 0);
  EXPECT_NE(game.console.text().find("Converting DATA\\NPCS.DAT to 0.18 format... DONE.\n"
                                     "DATA\\KING.DAT not found. Skipped.\nDATA\\MAIL.DAT not found. Skipped.\n"
                                     "DATA\\RQUESTS.DAT not found. Skipped.\nDATA\\DRINKS.DAT not found. Skipped.\n"
                                     "DATA\\PLMARKET.DAT not found. Skipped.\nDATA\\WANTED.DAT not found. Skipped.\n"),
            std::string::npos);
  EXPECT_TRUE(game.console.transcript().ends_with(kSuccess));
}

TEST(ConverterRunTest, AnAlertOrAFileLeftUnchangedEndsInTheFailureVerdict) {
  Installation alerted;
  alerted.disk.injectFault({.nth = 1, .error = 101, .op = DiskOp::Write, .file = "DATA\\MAIL.TMP"});
  EXPECT_EQ(alerted.run(), 1);
  EXPECT_NE(alerted.console.text().find("Converting DATA\\MAIL.DAT to 0.18 format..."
                                        "File-Alert! Unable to WRITE : DATA\\MAIL.TMP\n"
                                        "DATA\\MAIL.DAT left unchanged.\nConverting DATA\\RQUESTS.DAT"),
            std::string::npos);
  EXPECT_EQ(alerted.disk.contents("DATA\\MAIL.DAT"), Bytes(2 * 1436));
  EXPECT_TRUE(alerted.console.transcript().ends_with(kFailure));

  Installation stuck;
  stuck.disk.setReadOnly("DATA\\QXINTRO2.ASC", true);
  EXPECT_EQ(stuck.run(), 1);
  EXPECT_NE(stuck.console.text().find("the file DATA\\QXINTRO2.ASC has been deleted...\n"
                                      "File-Alert! Unable to DELETE : DATA\\QXINTRO2.ASC\n"),
            std::string::npos);
}

// A file that is there but will not open for reading is skipped like a missing one, but the run may
// not then claim that everything was converted. A stale file in that state is still erased.
TEST(ConverterRunTest, AFileThatIsThereButWillNotOpenFailsTheRun) {
  for (const char* name : {"DATA\\USERS.DAT", "DATA\\MAIL.DAT"}) {
    Installation game;
    game.disk.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::Open, .file = name});
    EXPECT_EQ(game.run(), 1) << name;
    EXPECT_NE(game.console.text().find(std::string(name) + " not found. Skipped.\n"), std::string::npos);
    EXPECT_TRUE(game.console.transcript().ends_with(kFailure));
  }
  Installation stale;
  stale.disk.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::Open, .file = "NODE\\ONLINERS.DAT"});
  EXPECT_EQ(stale.run(), 0);
  EXPECT_NE(stale.console.text().find("the file NODE\\ONLINERS.DAT has been deleted...\n"), std::string::npos);
  EXPECT_FALSE(stale.disk.hasFile("NODE\\ONLINERS.DAT"));

  Installation config;
  config.disk.addFile("QUORVEX.CFG", bytesOf("x\r\n"));
  config.disk.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::Open, .file = "QUORVEX.CFG"});
  EXPECT_EQ(config.run(), 1);
  EXPECT_NE(config.console.text().find("QUORVEX.CFG not found. Skipped.\n"), std::string::npos);
  EXPECT_EQ(config.disk.contents("QUORVEX.CFG"), bytesOf("x\r\n"));
}

TEST(ConverterRunTest, AReadOnlyPlayerFileIsAFatalStopThatKeepsEveryFile) {
  Installation game;
  game.disk.setReadOnly("DATA\\NPCS.DAT", true);
  int status = runWithFatalStop(game.console, [&] { return game.run(); });
  EXPECT_EQ(status, 103);
  EXPECT_TRUE(game.console.text().ends_with("Converting DATA\\NPCS.DAT to 0.18 format..."
                                            "File-Alert! Denied ACCESS : FILEX\n"
                                            "Runtime error 103 at file size of DATA\\NPCS.DAT.\n"));
  EXPECT_EQ(game.disk.contents("DATA\\NPCS.DAT"), Bytes(kPlayerV17));
  EXPECT_FALSE(game.disk.hasFile("DATA\\NPCS.TMP"));
  EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT")->size(), 2 * kPlayerV18);  // done before stays done
}

}  // namespace
}  // namespace quorvex
