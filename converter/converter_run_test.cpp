#include "converter/converter_run.h"
#include "converter/converter_plan.h"
#include "engine/game_assessment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "records/player_record_v17.h"
#include "records/player_record_v20.h"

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
  // The game's stamp, byte for byte: what the run converted, by whom and when.
  EXPECT_EQ(game.disk.contents("QUORVEX.VER"),
            bytesOf("Quorvex game version: the game ignores this file\r\nversion\t0.18\r\n"
                    "program\t" + stampingProgram(converterPlan()) + "\r\ndate\t2026-12-20\r\n"
                    "records\t2\tDATA\\USERS.DAT\r\nrecords\t1\tDATA\\NPCS.DAT\r\nrecords\t1\tDATA\\KING.DAT\r\n"
                    "records\t2\tDATA\\MAIL.DAT\r\nrecords\t1\tDATA\\RQUESTS.DAT\r\nrecords\t3\tDATA\\DRINKS.DAT\r\n"
                    "records\t1\tDATA\\PLMARKET.DAT\r\nrecords\t1\tDATA\\WANTED.DAT\r\nend\r\n"));
  EXPECT_EQ(game.disk.fileNames().size(), 9u);  // the stamp beside the eight files, no temporary file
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
    Installation game({answer});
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

  // Without the non-player characters the run could not end well: it does not begin.
  Installation noNpcs;
  noNpcs.disk.erase("DATA\\NPCS.DAT");
  const auto before = noNpcs.disk.durableFiles();
  EXPECT_EQ(noNpcs.run(), 1);
  EXPECT_TRUE(noNpcs.console.transcript().ends_with("{LightCyan}DATA\\NPCS.DAT{LightRed} not found.\n\n"
                                                    "Nothing was changed.\n*Press a key*\n"))
      << noNpcs.console.transcript();
  EXPECT_EQ(noNpcs.disk.durableFiles(), before);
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

// A failure before the commit stops the run there: every file is as it was, the files already
// converted are gone with the temporary files they were, and the run says nothing was changed.
TEST(ConverterRunTest, AFailureBeforeTheCommitChangesNothing) {
  Installation alerted;
  alerted.disk.injectFault({.nth = 1, .error = 101, .op = DiskOp::Write, .file = "DATA\\MAIL.TMP"});
  const auto before = alerted.disk.durableFiles();
  EXPECT_EQ(alerted.run(), 1);
  EXPECT_TRUE(alerted.console.text().ends_with("Converting DATA\\MAIL.DAT to 0.18 format..."
                                               "File-Alert! Unable to WRITE : DATA\\MAIL.TMP\n"
                                               "DATA\\MAIL.DAT left unchanged.\n\n"
                                               "Nothing was changed.\n*Press a key*\n"))
      << alerted.console.text();
  EXPECT_EQ(alerted.disk.durableFiles(), before);
  EXPECT_EQ(alerted.disk.fileNames().size(), before.size());

  // A stale file the run could not delete stops it before anything is done.
  Installation stuck;
  stuck.disk.setReadOnly("DATA\\QXINTRO2.ASC", true);
  const auto stuckBefore = stuck.disk.durableFiles();
  EXPECT_EQ(stuck.run(), 1);
  EXPECT_TRUE(stuck.console.transcript().ends_with("{LightCyan}DATA\\QXINTRO2.ASC{LightRed} cannot be deleted: it is read-only.\n"
                                                   "{White}In the game's directory, this mends it: " +
                                                   readOnlyMend("DATA\\QXINTRO2.ASC") + "\n\n{LightRed}"
                                                   "Nothing was changed.\n*Press a key*\n"))
      << stuck.console.transcript();
  EXPECT_EQ(stuck.disk.durableFiles(), stuckBefore);
}

// A step of the commit that fails is told where it fails, and every step before it is taken back:
// the stale files it deleted and the data files it replaced are their old selves again, nothing of
// the run is left, and the next run is the clean one.
TEST(ConverterRunTest, AFailedStepOfTheCommitTakesBackEveryStepBeforeIt) {
  Installation clean;
  ASSERT_EQ(clean.run(), 0);
  Installation game;
  const auto before = game.disk.durableFiles();
  game.disk.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::Rename, .file = "DATA\\MAIL.TMP"});
  EXPECT_EQ(game.run(), 1);
  EXPECT_TRUE(game.console.text().ends_with("QUORVEX.CFG not found. Skipped.\n"
                                            "File-Alert! Unable to RENAME \"DATA\\MAIL.TMP\" to \"DATA\\MAIL.DAT\"\n"
                                            "\nNothing was changed.\n*Press a key*\n"))
      << game.console.text();
  EXPECT_EQ(game.disk.durableFiles(), before);

  ScriptedConsole again({"Y", ""});
  Host host{again, game.disk, game.clock};
  EXPECT_EQ(runConverter(host), 0);
  EXPECT_EQ(again.text(), clean.console.text());
  EXPECT_EQ(game.disk.durableFiles(), clean.disk.durableFiles());
}

// Where taking back fails too (the disk takes no erasure any more), the record stays with a line that
// says what could not be done. The next run finishes the commit where every step left can
// be taken; where one cannot, it takes the commit back, says so, and goes on as the clean run.
TEST(ConverterRunTest, AnUndoThatFailsTooKeepsTheRecordForTheNextRun) {
  Installation clean;
  ASSERT_EQ(clean.run(), 0);
  for (const bool nextRunFails : {false, true}) {
    SCOPED_TRACE(nextRunFails ? "a step fails again" : "every step can be taken");
    Installation game;
    // No file can be erased any more: not the first stale file, and not the record once its steps
    // are taken back.
    game.disk.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::Erase, .persistent = true});
    EXPECT_EQ(game.run(), 1);
    EXPECT_NE(game.console.text().find("QUORVEX.CFG not found. Skipped.\n"
                                       "File-Alert! Unable to DELETE : NODE\\ONLINERS.DAT\n"
                                       "File-Alert! Unable to DELETE : QXCOMMIT.JNL\n"
                                       "QXCOMMIT.JNL stays: the changes were taken back, but it could not be deleted.\n"
                                       "Once the disk takes changes again, run the program again.\n"),
              std::string::npos)
        << game.console.text();
    EXPECT_TRUE(game.console.transcript().ends_with(kFailure));
    EXPECT_TRUE(game.disk.hasFile("QXCOMMIT.JNL"));

    game.disk.injectFault(nextRunFails ? DiskFault{.nth = 1, .error = kAccessDenied, .op = DiskOp::Rename,
                                                   .file = "DATA\\MAIL.TMP"}
                                       : DiskFault{});
    ScriptedConsole again({"Y", ""});
    Host host{again, game.disk, game.clock};
    EXPECT_EQ(runConverter(host), 0);
    const std::string told = nextRunFails ? "File-Alert! Unable to RENAME \"DATA\\MAIL.TMP\" to \"DATA\\MAIL.DAT\"\n"
                                            "The changes of an interrupted run could not all be put in place and\n"
                                            "were taken back: the game is as it was before that run.\n"
                                            "the file NODE\\ONLINERS.DAT has been deleted...\n"
                                          : "The changes of an interrupted run were put in place first.\n"
                                            "DATA\\USERS.DAT is already in 0.18 format. Skipped.\n";
    EXPECT_NE(again.text().find("Yes\n\n\n" + told), std::string::npos) << again.text();
    EXPECT_EQ(game.disk.durableFiles(), clean.disk.durableFiles());
  }
}

// A run that finished an interrupted run's commit first, and then stops (here at a record of a
// backup that another user wrote), does not end with "Nothing was changed.": that commit changed the
// game. The line says what is true.
TEST(ConverterRunTest, ARunThatFinishedAnEarlierCommitAndThenStopsSaysNothingMoreWasChanged) {
  Installation game;
  game.disk.addFile("DATA\\USERS.TMP", Bytes(2 * kPlayerV18));
  game.disk.addFile("QXCOMMIT.JNL", bytesOf("Quorvex maintenance: the changes of a run\r\n"
                                            "replace\tDATA\\USERS.TMP\tDATA\\USERS.DAT\r\nend\r\n"));
  game.disk.addFile("QXBACKUP.JNL", bytesOf("a record of someone else's"));
  FileFacts foreign;
  foreign.ownedByRunner = false;
  foreign.owner = "nobody";
  game.disk.setFileFacts("QXBACKUP.JNL", foreign);
  EXPECT_EQ(game.run(), 1);
  EXPECT_NE(game.console.text().find("The changes of an interrupted run were put in place first.\n"),
            std::string::npos)
      << game.console.text();
  EXPECT_NE(game.console.text().find("QXBACKUP.JNL is a file of nobody's"), std::string::npos) << game.console.text();
  EXPECT_TRUE(game.console.text().ends_with("\nNothing more was changed.\n*Press a key*\n")) << game.console.text();
  EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT"), Bytes(2 * kPlayerV18));
  EXPECT_FALSE(game.disk.hasFile("QXCOMMIT.JNL"));
  EXPECT_TRUE(game.disk.hasFile("QXBACKUP.JNL"));
}

// A file that is there but will not open for reading cannot be looked at: the run names it and
// changes nothing, as for a file it cannot convert. A stale file in that state is erased as before.
TEST(ConverterRunTest, AFileThatIsThereButWillNotOpenChangesNothing) {
  for (const char* name : {"DATA\\USERS.DAT", "DATA\\MAIL.DAT", "QUORVEX.CFG"}) {
    Installation game;
    std::string config;
    for (int line = 0; line < 150; ++line) config += "x\r\n";
    game.disk.addFile("QUORVEX.CFG", bytesOf(config));
    const auto before = game.disk.durableFiles();
    game.disk.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::Open, .file = name});
    EXPECT_EQ(game.run(), 1) << name;
    EXPECT_TRUE(game.console.text().ends_with(std::string(name) +
                                              " is there but does not open for reading.\n\n"
                                              "Nothing was changed.\n*Press a key*\n"))
        << game.console.text();
    EXPECT_EQ(game.disk.durableFiles(), before) << name;
  }
  Installation stale;
  stale.disk.injectFault({.nth = 1, .error = kAccessDenied, .op = DiskOp::Open, .file = "NODE\\ONLINERS.DAT"});
  EXPECT_EQ(stale.run(), 0);
  EXPECT_NE(stale.console.text().find("the file NODE\\ONLINERS.DAT has been deleted...\n"), std::string::npos);
  EXPECT_FALSE(stale.disk.hasFile("NODE\\ONLINERS.DAT"));
}

// A read-only player file cannot be replaced: the run, like the check, says so before it begins.
TEST(ConverterRunTest, AReadOnlyPlayerFileStopsTheRunBeforeItBegins) {
  Installation game;
  game.disk.setReadOnly("DATA\\NPCS.DAT", true);
  const auto before = game.disk.durableFiles();
  EXPECT_EQ(game.run(), 1);
  EXPECT_TRUE(game.console.transcript().ends_with(
      "{LightCyan}DATA\\NPCS.DAT{LightRed} cannot be replaced: it is read-only.\n"
      "{White}In the game's directory, this mends it: " + readOnlyMend("DATA\\NPCS.DAT") + "\n\n{LightRed}"
      "Nothing was changed.\n*Press a key*\n"))
      << game.console.transcript();
  EXPECT_EQ(game.disk.durableFiles(), before);
}

// A player file whose size the pass cannot take (after the look could) is a fatal stop: the files
// converted before it go with their temporary files, and nothing was changed.
TEST(ConverterRunTest, AFatalStopBeforeTheCommitKeepsEveryFile) {
  Installation game;
  game.disk.injectFault({.nth = 2, .error = kAccessDenied, .op = DiskOp::Size, .file = "DATA\\NPCS.DAT"});
  const auto before = game.disk.durableFiles();
  const int status = runWithFatalStop(game.console, [&] { return game.run(); });
  EXPECT_EQ(status, kAccessDenied);
  EXPECT_TRUE(game.console.text().ends_with("Converting DATA\\NPCS.DAT to 0.18 format...\n"
                                            "Nothing was changed.\n"
                                            "Runtime error 5 at file size of DATA\\NPCS.DAT.\n"))
      << game.console.text();
  EXPECT_EQ(game.disk.durableFiles(), before);
  EXPECT_EQ(game.disk.fileNames().size(), before.size());
}

// The lines of a converted game's QUORVEX.CFG that show it holds the 0.18 options.
Bytes configOf018() {
  std::string text;
  for (int line = 1; line <= 196; ++line) {
    text += line == 160 ? "gold" : line == 161 ? "coin" : line == 162 ? "coins" : "value " + std::to_string(line);
    text += "\r\n";
  }
  return bytesOf(text);
}

Bytes linesOf(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "value " + std::to_string(line) + "\r\n";
  return bytesOf(text);
}

std::string skipped(const char* name) {
  return std::string("{LightCyan}") + name + "{Green} is already in 0.18 format. Skipped.\n";
}

// A second run over a finished game, played since (a node list made again), changes no byte: every
// file is passed over with its line, the stale-file clean-up is left out, and the run ends in
// success.
TEST(ConverterRunTest, ASecondRunPassesOverEveryConvertedFileAndChangesNothing) {
  Installation game;
  ASSERT_EQ(game.run(), 0);
  game.disk.addFile("NODE\\ONLINERS.DAT", bytesOf("nodes of the game played since"));
  game.disk.addFile("QUORVEX.CFG", configOf018());
  const auto before = game.disk.durableFiles();

  Installation again;
  for (const std::string& name : again.disk.fileNames()) again.disk.erase(name);
  for (const auto& [name, bytes] : before) again.disk.addFile(name, bytes);
  EXPECT_EQ(again.run(), 0);
  // The verdict follows a line in its own White.
  std::string successInWhite = kSuccess;
  successInWhite.erase(successInWhite.find("{White}"), 7);
  EXPECT_EQ(again.console.transcript(),
            kStartScreen + " Yes\n\n{clear}\n" + skipped("DATA\\USERS.DAT") + skipped("DATA\\NPCS.DAT") +
                skipped("DATA\\KING.DAT") + skipped("DATA\\MAIL.DAT") + skipped("DATA\\RQUESTS.DAT") +
                skipped("DATA\\DRINKS.DAT") + skipped("DATA\\PLMARKET.DAT") + skipped("DATA\\WANTED.DAT") +
                skipped("QUORVEX.CFG") +
                "{White}The game is 0.18 or 0.19 already: quorvex-upgrader takes a 0.19 game to 0.20.\n" +
                successInWhite);
  EXPECT_EQ(again.disk.durableFiles(), before);
}

// Whatever the look finds that cannot be converted stops the run before it changes anything: a line
// for each problem, in the order of the files, then "Nothing was changed." and exit status 1. The
// stale files stay too.
TEST(ConverterRunTest, AProblemInAnyFileChangesNothing) {
  Bytes market(3 * 149);
  market[149 + 2] = 15;  // record 2, byte_0002
  Bytes newer(2 * 1357);
  for (std::size_t at : {std::size_t{0}, std::size_t{1357}}) {
    PlayerRecordV20 record{};
    record.code15_1330.setText("AC0NRrUKYbFeE%D");
    std::memcpy(newer.data() + at, &record, sizeof record);
  }
  struct Case {
    const char* what;
    std::function<void(MemoryDisk&)> make;
    std::string lines;
  };
  const Case cases[] = {
      {"a value out of range in the last file with ranged fields",
       [&](MemoryDisk& disk) { disk.addFile("DATA\\PLMARKET.DAT", market); },
       "{LightRed}Record 2 of DATA\\PLMARKET.DAT holds 15 in byte_0002, outside 0..14.\n"},
      {"a configuration of 147 lines", [](MemoryDisk& disk) { disk.addFile("QUORVEX.CFG", linesOf(147)); },
       "{LightCyan}QUORVEX.CFG{LightRed} has only 147 lines: the 0.18 options need at least 148.\n"},
      {"a configuration cut by a Ctrl-Z",
       [](MemoryDisk& disk) {
         Bytes config = linesOf(150);
         const Bytes cut = linesOf(99);
         config[cut.size()] = 26;
         disk.addFile("QUORVEX.CFG", config);
       },
       "{LightCyan}QUORVEX.CFG{LightRed} ends at a Ctrl-Z on line 100: the 0.18 options need at least 148 "
       "lines.\n"},
      {"0.20 player records", [&](MemoryDisk& disk) { disk.addFile("DATA\\NPCS.DAT", newer); },
       "{LightCyan}DATA\\NPCS.DAT{LightRed} is in neither 0.17 nor 0.18 format.\n"
       "{White}It holds whole 0.20 records: the game is 0.20 already, newer than this program.\n"},
      {"a file that cannot be read",
       [](MemoryDisk& disk) { disk.injectFault({.nth = 1, .error = kReadPastEnd, .op = DiskOp::Read, .file = "DATA\\RQUESTS.DAT"}); },
       "{LightRed}File-Alert! Unable to READ : DATA\\RQUESTS.DAT\n"},
      // Records of zeros and a part record, two of 0.17 or one of 0.18: it reads as either layout, and
      // the other files' word alone does not make it old.
      {"a file whose bytes cannot tell", [](MemoryDisk& disk) { disk.addFile("DATA\\MAIL.DAT", Bytes(2 * 1436 + 5)); },
       "{LightCyan}DATA\\MAIL.DAT{LightRed} reads as 0.17 and as 0.18 records alike.\n"
       "{White}Every other file that can tell reads as 0.17. If this file is of 0.17 too, run\n"
       "with --game-version=0.17: it is then converted as 0.17 records.\n"},
      // Two 0.18 mail records, emptied but for their texts' lengths, and a part record behind them: a
      // crash of the game while it wrote a third. Read as 0.17 records, the first text of the second
      // one (its length byte at 1436, a letter of a message line in 0.18) is beyond its 30 characters.
      // It tells 0.18 where every other file tells 0.17: a file of a game converted since, put back.
      {"new records with a part record",
       [](MemoryDisk& disk) {
         Bytes mail(2 * 1590 + 7);
         mail[0] = 30;
         mail[1436] = 200;
         disk.addFile("DATA\\MAIL.DAT", mail);
       },
       "{LightRed}The game's files disagree about its version: 7 data files read as 0.17,\n"
       "DATA\\MAIL.DAT reads as 0.18.\n"
       "{White}A file put back from before a run does that. If the game is 0.18, run with\n"
       "--game-version=0.18: its 0.17 files are converted where they hold whole 0.17\n"
       "records, and QUORVEX.CFG is left as it is. If it is 0.17, put back its other\n"
       "files from before the run too.\n"
       "{LightCyan}DATA\\MAIL.DAT{LightRed} holds 2 0.18 records and a part record of 7 bytes behind them.\n"},
      {"two problems at once",
       [&](MemoryDisk& disk) {
         disk.addFile("DATA\\PLMARKET.DAT", market);
         disk.addFile("DATA\\USERS.DAT", newer);
         disk.addFile("QUORVEX.CFG", linesOf(3));
       },
       "{LightCyan}DATA\\USERS.DAT{LightRed} is in neither 0.17 nor 0.18 format.\n"
       "{White}It holds whole 0.20 records: the game is 0.20 already, newer than this program.\n"
       "{LightRed}Record 2 of DATA\\PLMARKET.DAT holds 15 in byte_0002, outside 0..14.\n"
       "{LightCyan}QUORVEX.CFG{LightRed} has only 3 lines: the 0.18 options need at least 148.\n"},
  };
  for (const Case& c : cases) {
    Installation game;
    c.make(game.disk);
    const auto before = game.disk.durableFiles();
    EXPECT_EQ(game.run(), 1) << c.what;
    // The last line of the problems leaves LightRed in force, unless it is a White line of advice.
    const bool white = c.lines.rfind("{White}") != std::string::npos &&
                       c.lines.rfind("{White}") > c.lines.rfind("{LightRed}");
    EXPECT_EQ(game.console.transcript(), kStartScreen + " Yes\n\n{clear}\n" + c.lines + "\n" +
                                             (white ? "{LightRed}" : "") + "Nothing was changed.\n*Press a key*\n")
        << c.what;
    EXPECT_EQ(game.disk.durableFiles(), before) << c.what;
  }
}

// Player records whose names differ in length, so that the text tails that the run's one output
// record carries from record to record show in the files.
Bytes namedPlayers(std::initializer_list<const char*> names) {
  Bytes file;
  for (const char* name : names) {
    PlayerRecordV17 record{};
    record.text30_0000.setText(name);
    record.texts70_0287[2].setText(std::string(std::strlen(name) * 3, 'x'));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    file.insert(file.end(), bytes, bytes + sizeof record);
  }
  return file;
}

// A run over a game that an earlier run left part converted, its stamp saying 0.18 (a file put back
// from the backup), converts what is left, and the game then holds exactly what one uninterrupted run
// gives it: the codes of the non-player characters follow those of the players, and their text tails
// come from the last player. The stamp stays as it was, and QUORVEX.CFG is taken as converted.
// Without the stamp the files disagree, and the run changes nothing until the operator says which
// version the game is.
TEST(ConverterRunTest, ARunOverAPartlyConvertedGameFinishesItAsOneRunWould) {
  // Names of 17 characters or more: read as 0.18 records, the old files break the new marks (a name's
  // letter where the code's length byte would be), as a game's own files do.
  const Bytes players = namedPlayers({"Abercrombie of the North", "Bonaventura the Elder", "Celestine Mar of Ys"});
  const Bytes npcs = namedPlayers({"Dymphna of the Hill", "Eoforhild the Tall"});
  auto makeGame = [&](Installation& game) {
    game.disk.addFile("DATA\\USERS.DAT", players);
    game.disk.addFile("DATA\\NPCS.DAT", npcs);
  };
  Installation whole;
  makeGame(whole);
  ASSERT_EQ(whole.run(), 0);
  const auto converted = whole.disk.durableFiles();
  ASSERT_EQ(converted.count("QUORVEX.VER"), 1u);

  for (const auto& [name, old] : std::vector<std::pair<std::string, Bytes>>{{"DATA\\USERS.DAT", players},
                                                                           {"DATA\\NPCS.DAT", npcs}}) {
    auto putBack = [&](Installation& game, bool stamped) {
      for (const auto& [file, bytes] : converted) {
        if (stamped || file != "QUORVEX.VER") game.disk.addFile(file, bytes);
      }
      game.disk.erase("NODE\\ONLINERS.DAT");
      game.disk.erase("DATA\\QXINTRO2.ASC");
      game.disk.addFile(name, old);
    };
    Installation part;
    putBack(part, true);
    EXPECT_EQ(part.run(), 0) << name << part.console.text();
    EXPECT_EQ(part.disk.durableFiles(), converted) << name;

    Installation unstamped;
    putBack(unstamped, false);
    const auto before = unstamped.disk.durableFiles();
    EXPECT_EQ(unstamped.run(), 1) << name;
    EXPECT_NE(unstamped.console.text().find("The game's files disagree about its version:"), std::string::npos)
        << unstamped.console.text();
    EXPECT_EQ(unstamped.disk.durableFiles(), before);

    Installation declared;
    putBack(declared, false);
    RunSettings settings;
    settings.gameVersion = "0.18";
    EXPECT_EQ(runConverter(declared.host, settings), 0) << declared.console.text();
    // The run that the operator's word let go ahead stamps the game, naming the file it converted.
    auto files = declared.disk.durableFiles();
    const Bytes stamp = files.at("QUORVEX.VER");
    files.erase("QUORVEX.VER");
    auto expected = converted;
    expected.erase("QUORVEX.VER");
    EXPECT_EQ(files, expected) << name;
    const std::string text(stamp.begin(), stamp.end());
    EXPECT_NE(text.find("\r\nversion\t0.18\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t" + name + "\r\nend\r\n"), std::string::npos) << text;
  }
}

// A game whose every file that can tell reads as 0.17 takes a file in doubt for 0.17 too, and converts
// it as the conversion reads any file: whole records, a part record dropped, texts cut to their fields.
TEST(ConverterRunTest, AFileInDoubtInAnOldGameIsConvertedAsTheOldRecordsItHolds) {
  // 81 bytes: one 0.18 wanted record by its size, but its second text's length byte is beyond 30: as
  // 0.17, one record and a part of 2 bytes, whose text of 200 the conversion cuts to its 30.
  Bytes wanted(81);
  wanted[41] = 200;
  Installation game;
  game.disk.addFile("DATA\\WANTED.DAT", wanted);
  EXPECT_EQ(game.run(), 0) << game.console.text();
  Installation same;
  same.disk.addFile("DATA\\WANTED.DAT", Bytes(wanted.begin(), wanted.begin() + 79));
  ASSERT_EQ(same.run(), 0);
  EXPECT_EQ(game.disk.contents("DATA\\WANTED.DAT"), same.disk.contents("DATA\\WANTED.DAT"));
}

}  // namespace
}  // namespace quorvex
