/*
 * Tests the check that looks at a game before its conversion from 0.17 to 0.18, by the report it
 * prints and the status it returns. A test lays out a game on a memory disk, often the old game
 * that one helper builds, changes a file or the free space, and runs the check through a fixture
 * that also proves nothing was altered. Two tests compare a whole report; the others search it for
 * the lines they are about. The game must be laid out before the check is called, because the
 * fixture takes its snapshot of the files on entry.
 */
#include <gtest/gtest.h>

#include <string>

#include "converter/converter_run.h"
#include "converter/converter_plan.h"
#include "engine/game_assessment.h"
#include "testsupport/memory_disk.h"
#include "testsupport/read_only_directory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "testsupport/tracing_disk.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

Bytes linesOf(int count, bool converted = false) {
  std::string text;
  for (int line = 1; line <= count; ++line) {
    text += converted && line == 160 ? "gold" : converted && line == 161 ? "coin" : converted && line == 162 ? "coins" : "value";
    text += "\r\n";
  }
  return bytesOf(text);
}

// A 0.17 game of records of zeros, which every conversion takes, with a node list and a 150-line
// configuration. The one file whose size tells no layout, a record and a part record, holds a value
// where the 0.18 layout has a ranged field (a 16-bit value of 0.17 there), so that it reads as 0.17
// records only.
void addOldGame(MemoryDisk& disk) {
  // 2626 bytes are two records of 1313 but no whole number of 0.18 records of 1355, so the size
  // alone tells the version.
  disk.addFile("DATA\\USERS.DAT", Bytes(2 * 1313));
  Bytes npcs(1313 + 100);
  // The file's 1413 bytes are one 0.17 record and 100 bytes, or just as well one 0.18 record of
  // 1355 and 58 bytes. This byte is what breaks the tie.
  npcs[272] = 0x20;
  disk.addFile("DATA\\NPCS.DAT", npcs);
  disk.addFile("DATA\\KING.DAT", Bytes(263));
  disk.addFile("DATA\\MAIL.DAT", Bytes(3 * 1436));
  disk.addFile("DATA\\RQUESTS.DAT", Bytes(300));
  disk.addFile("DATA\\DRINKS.DAT", Bytes(212));
  disk.addFile("DATA\\PLMARKET.DAT", Bytes(2 * 149));
  // An empty file says nothing about its version, which is why the reports count 7 data files as
  // 0.17 although eight are there.
  disk.addFile("DATA\\WANTED.DAT", Bytes());
  disk.addFile("NODE\\ONLINERS.DAT", bytesOf("nodes"));
  disk.addFile("QUORVEX.CFG", linesOf(150));
  // Shown as 52,345.7 MB: the report counts a megabyte as 1,000,000 bytes and rounds to one
  // decimal.
  disk.setFreeSpace(52'345'678'901);
}

// One game with the console and clock its check uses. Each case makes a new one, so that no file
// and no line of a report carries over. `memory` stays the disk that is compared even when the
// check goes through another disk laid over it.
struct CheckRun {
  MemoryDisk memory;
  ScriptedConsole console;
  SetClock clock{CalendarDate{2026, 12, 20}};

  // Checks through `disk` (the memory disk, or a test disk on it); gives the exit status.
  int check(Disk& disk) {
    // The trace is the outermost disk, so it sees each request as the check makes it. Comparing
    // the files alone would miss one that was created and erased again.
    TracingDisk traced(disk);
    Host host{console, traced, clock};
    const auto before = memory.durableFiles();
    const int status = checkConverter(host);
    // The check only looks: no operation that would change a file, and every file as it was.
    for (const TracedOperation& op : traced.operations()) {
      // Opening a file for reading and writing fails the test even if nothing is then written;
      // opening it for reading is allowed.
      EXPECT_TRUE(op.op != DiskOp::Create && op.op != DiskOp::Write && op.op != DiskOp::Erase &&
                  op.op != DiskOp::Rename && !(op.op == DiskOp::Open && op.mode == OpenMode::ReadWrite))
          << diskOpName(op.op) << " " << op.file;
    }
    EXPECT_EQ(memory.durableFiles(), before);
    // A handle left open would not show in the comparison of contents, so it is counted
    // separately.
    EXPECT_EQ(memory.openHandles(), 0u);
    // The run clears the screen, but the check must leave what already stands on it.
    EXPECT_EQ(console.clears(), 0);
    return status;
  }
  int check() { return check(memory); }
};

// The start of the report whether or not there is anything to convert. A colour stands in a
// transcript only where it changes, so expected lines that keep the colour of the line before
// carry no tag.
const std::string kHeading =
    "{White}What a run from 0.17 to 0.18 would do here. This check changes nothing.\n\n";

// Pins the whole report for a game without a version stamp, and so the order of its parts: the
// version, the stale file, the data files in the order of the run, the configuration, the
// directories, the disk space and the verdict.
TEST(ConverterCheckTest, AnOldGameCanGoAheadAndEveryFileIsNamed) {
  CheckRun run;
  addOldGame(run.memory);
  EXPECT_EQ(run.check(), 0);
  EXPECT_EQ(run.console.transcript(),
            kHeading +
                "{LightCyan}QUORVEX.VER{White} is not there: the game's files tell its version.\n"
                "{Green}Every file that can tell reads as 0.17: 7 data files and QUORVEX.CFG.\n"
                "{LightCyan}NODE\\ONLINERS.DAT{Green} will be deleted.\n"
                "{LightCyan}DATA\\USERS.DAT{Green} holds 2 records in 0.17 format.\n"
                "{LightCyan}DATA\\NPCS.DAT{Green} holds 1 record in 0.17 format;\n"
                "the run drops the part record of 100 bytes at its end.\n"
                "{LightCyan}DATA\\KING.DAT{Green} holds 1 record in 0.17 format.\n"
                "{LightCyan}DATA\\MAIL.DAT{Green} holds 3 records in 0.17 format.\n"
                "{LightCyan}DATA\\RQUESTS.DAT{Green} holds 1 record in 0.17 format.\n"
                "{LightCyan}DATA\\DRINKS.DAT{Green} holds 1 record in 0.17 format.\n"
                "{LightCyan}DATA\\PLMARKET.DAT{Green} holds 2 records in 0.17 format.\n"
                "{LightCyan}DATA\\WANTED.DAT{Green} is empty.\n"
                "{LightCyan}QUORVEX.CFG{Green} has 150 lines: the 0.18 options can all be placed.\n"
                "{LightCyan}The game directory{Green} takes new files.\n"
                "{LightCyan}DATA{Green} takes new files.\n"
                "The disk has 52,345.7 MB free; the run needs 0.1 MB at its fullest.\n"
                "\nThe run can go ahead.\n");
}

// Runs the real conversion first, so that the check reads the stamp and the records a run leaves,
// not an imitation of them.
TEST(ConverterCheckTest, AFinishedGameHasNothingToConvert) {
  CheckRun run;
  addOldGame(run.memory);
  {
    // The confirmation, Enter at every question but option 150 (1..15), and the final key.
    ScriptedConsole answered({"Y", "", "", "", "", "5"});
    for (int i = 0; i < 60; ++i) answered.addAnswer("");
    // The conversion gets a console of its own: its screens would otherwise stand in the
    // transcript compared below, and its clearing would break the fixture's count of none.
    Host converting{answered, run.memory, run.clock};
    ASSERT_EQ(runConverter(converting), 0);
  }
  // A finished game makes its node list again. The expected report has no line about it, since in
  // a 0.18 game it is no longer a stale file to delete.
  run.memory.addFile("NODE\\ONLINERS.DAT", bytesOf("the live game's"));
  EXPECT_EQ(run.check(), 0);
  EXPECT_EQ(run.console.transcript(),
            kHeading +
                "{LightCyan}QUORVEX.VER{Green} says the game is 0.18 (" + stampingProgram(converterPlan()) +
                ", 2026-12-20).\n"
                "{LightCyan}DATA\\USERS.DAT{Green} is already in 0.18 format.\n"
                "{LightCyan}DATA\\NPCS.DAT{Green} is already in 0.18 format.\n"
                "{LightCyan}DATA\\KING.DAT{Green} is already in 0.18 format.\n"
                "{LightCyan}DATA\\MAIL.DAT{Green} is already in 0.18 format.\n"
                "{LightCyan}DATA\\RQUESTS.DAT{Green} is already in 0.18 format.\n"
                "{LightCyan}DATA\\DRINKS.DAT{Green} is already in 0.18 format.\n"
                "{LightCyan}DATA\\PLMARKET.DAT{Green} is already in 0.18 format.\n"
                "{LightCyan}DATA\\WANTED.DAT{Green} is empty, in every format: the run passes it over.\n"
                "{LightCyan}QUORVEX.CFG{Green} is already in 0.18 format.\n"
                "\nThere is nothing to convert.\n"
                "{White}The game is 0.18 or 0.19 already: quorvex-upgrader takes a 0.19 game to 0.20.\n");
}

// Each case spoils one thing in a game that could otherwise be converted, then expects the line
// that explains the problem, a verdict that names it, and status 1.
TEST(ConverterCheckTest, WhatStopsARunIsNamedAndTheFirstReasonEndsTheReport) {
  struct Case {
    const char* what;
    std::function<void(CheckRun&)> make;
    std::string line;    // the line of the problem, as it stands in the report
    std::string reason;  // the end of the last line
  };
  Bytes market(2 * 149);
  // Offset 151 is byte 2 of the second 149-byte record. The field is read as signed, so 0xFF is
  // reported as -1 in record 2, outside 0..14.
  market[149 + 2] = 0xFF;
  const Case cases[] = {
      {"a refused record", [&](CheckRun& r) { r.memory.addFile("DATA\\PLMARKET.DAT", market); },
       "{LightRed}Record 2 of DATA\\PLMARKET.DAT holds -1 in byte_0002, outside 0..14.\n",
       "DATA\\PLMARKET.DAT cannot be converted"},
      {"a short configuration", [](CheckRun& r) { r.memory.addFile("QUORVEX.CFG", linesOf(147)); },
       "{LightCyan}QUORVEX.CFG{LightRed} has only 147 lines: the 0.18 options need at least 148.\n",
       "QUORVEX.CFG is too short for the 0.18 options"},
      {"a read-only data file", [](CheckRun& r) { r.memory.setReadOnly("DATA\\KING.DAT", true); },
       "{LightCyan}DATA\\KING.DAT{LightRed} cannot be replaced: it is read-only.\n"
       "{White}In the game's directory, this mends it: " + readOnlyMend("DATA\\KING.DAT") + "\n",
       "DATA\\KING.DAT cannot be replaced"},
      {"a node list the running game holds", [](CheckRun& r) { r.memory.holdOpen("NODE\\ONLINERS.DAT"); },
       "{LightCyan}NODE\\ONLINERS.DAT{LightRed} is in use by another program: stop the game and run again.\n",
       "NODE\\ONLINERS.DAT cannot be deleted"},
      {"a player file the running game holds", [](CheckRun& r) { r.memory.holdOpen("DATA\\USERS.DAT"); },
       "{LightCyan}DATA\\USERS.DAT{LightRed} is there but does not open for reading.\n"
       "{White}It is in use by another program: stop the game and run again.\n",
       "DATA\\USERS.DAT does not open"},
      {"a configuration the running game holds", [](CheckRun& r) { r.memory.holdOpen("QUORVEX.CFG"); },
       "{LightCyan}QUORVEX.CFG{LightRed} is there but does not open for reading.\n"
       "{White}It is in use by another program: stop the game and run again.\n",
       "QUORVEX.CFG does not open"},
      // Records of zeros with a part record behind them read as either layout: the other files' word
      // alone does not make it old.
      {"a file whose bytes cannot tell", [](CheckRun& r) { r.memory.addFile("DATA\\MAIL.DAT", Bytes(2 * 1436 + 5)); },
       "{LightCyan}DATA\\MAIL.DAT{LightRed} reads as 0.17 and as 0.18 records alike.\n"
       "{White}Every other file that can tell reads as 0.17. If this file is of 0.17 too, run\n"
       "with --game-version=0.17: it is then converted as 0.17 records.\n",
       "DATA\\MAIL.DAT cannot be converted"},
      {"a missing non-player-character file", [](CheckRun& r) { r.memory.erase("DATA\\NPCS.DAT"); },
       "{LightCyan}DATA\\NPCS.DAT{LightRed} not found.\n",
       "DATA\\NPCS.DAT is missing, and the run would end in failure"},
      {"a disk too small",
       [](CheckRun& r) {
         // The new player file alone takes 1000 * 1355 = 1,355,000 bytes beside the old one, more
         // than the 1,000,000 set free below.
         r.memory.addFile("DATA\\USERS.DAT", Bytes(1000 * 1313));
         r.memory.setFreeSpace(1'000'000);
       },
       "{LightRed}The disk has 1.0 MB free, and the run needs 1.5 MB at its fullest.\n"
       "That is every new file beside its old one.\n",
       "the disk has too little room for the run"},
  };
  for (const Case& c : cases) {
    CheckRun run;
    addOldGame(run.memory);
    // Must follow addOldGame, which would otherwise put the ordinary file back over the spoiled
    // one.
    c.make(run);
    EXPECT_EQ(run.check(), 1) << c.what;
    const std::string report = run.console.transcript();
    EXPECT_NE(report.find(c.line), std::string::npos) << c.what << "\n" << report;
    // The verdict must be the very end of the text, so nothing may be printed after it. Its colour
    // is not part of this text and is tested on the next line.
    EXPECT_TRUE(run.console.text().ends_with("\nThe run cannot go ahead: " + c.reason + ".\n")) << c.what << "\n" << report;
    EXPECT_EQ(run.console.runs().back().colour, Colour::LightRed) << c.what;
  }
}

// Just short of the run's need, the two figures never read the same: they are given as finely as it
// takes to tell them apart. The need is found from outside, as the smallest free size that the check
// lets go ahead.
TEST(ConverterCheckTest, TheFiguresOfADiskJustTooSmallReadApart) {
  // Gives the check's status for a game of 2000 players with `free` bytes left, and hands over the
  // report if asked. Each call builds the game anew, so the free space is the one thing that
  // differs between calls.
  auto checkWithFree = [](std::uint64_t free, std::string* report = nullptr) {
    CheckRun run;
    addOldGame(run.memory);
    run.memory.addFile("DATA\\USERS.DAT", Bytes(2000 * 1313));
    run.memory.setFreeSpace(free);
    const int status = run.check();
    if (report != nullptr) *report = run.console.text();
    return status;
  };
  std::uint64_t tooSmall = 0, enough = 100'000'000;
  ASSERT_EQ(checkWithFree(enough), 0);
  ASSERT_EQ(checkWithFree(tooSmall), 1);
  // Halves the gap while keeping `tooSmall` refused and `enough` accepted, which the two
  // assertions above establish. It ends with the two one byte apart, after some 27 checks from a
  // gap of 100,000,000.
  while (enough - tooSmall > 1) {
    const std::uint64_t middle = tooSmall + (enough - tooSmall) / 2;
    (checkWithFree(middle) == 0 ? enough : tooSmall) = middle;
  }
  // All three sizes lie within 0.1 MB of the need, where figures of one decimal could come out
  // equal.
  for (std::uint64_t free : {tooSmall, tooSmall - 4095, tooSmall - 60'000}) {
    std::string report;
    EXPECT_EQ(checkWithFree(free, &report), 1);
    const std::size_t has = report.find("The disk has "), andNeeds = report.find(" free, and the run needs ");
    const std::size_t fullest = report.find(" at its fullest");
    // Must stop the test here: the cuts below would work on positions that were never found.
    ASSERT_TRUE(has != std::string::npos && andNeeds != std::string::npos && fullest != std::string::npos) << report;
    // 13 and 25 are the lengths of the two phrases searched for above; what is left between them
    // is each figure with its unit.
    const std::string freeText = report.substr(has + 13, andNeeds - has - 13);
    const std::string needText = report.substr(andNeeds + 25, fullest - andNeeds - 25);
    EXPECT_NE(freeText, needText) << free << " bytes free";
  }
  std::string report;
  EXPECT_EQ(checkWithFree(enough, &report), 0);
  EXPECT_TRUE(report.ends_with("\nThe run can go ahead.\n")) << report;
}

// What an earlier run left of its temporary files is named, and the room it takes counts as free: the
// run erases it before it looks. A commit record claims them instead, and then they are not counted.
TEST(ConverterCheckTest, ALeftoverTemporaryFileIsNamedAndItsRoomCountsAsFree) {
  // Without the record, 1,000,000 free bytes and the leftover's 4,000,000 make 5.0 MB, enough for
  // the run. With it the free space stays at 1,000,000, below the 1,355,000 bytes of the new
  // player file alone.
  for (const bool recorded : {false, true}) {
    SCOPED_TRACE(recorded ? "with a commit record" : "without one");
    CheckRun run;
    addOldGame(run.memory);
    run.memory.addFile("DATA\\USERS.DAT", Bytes(1000 * 1313));
    run.memory.addFile("DATA\\USERS.TMP", Bytes(4'000'000, 0xEE));
    if (recorded) run.memory.addFile("QXCOMMIT.JNL", Bytes{'x'});
    run.memory.setFreeSpace(1'000'000);
    EXPECT_EQ(run.check(), recorded ? 1 : 0);
    const std::string report = run.console.transcript();
    const std::string named = "{LightCyan}DATA\\USERS.TMP{Green} is left from an earlier run: the run erases it.\n";
    EXPECT_EQ(report.find(named) != std::string::npos, !recorded) << report;
    EXPECT_EQ(report.find("The disk has 5.0 MB free") != std::string::npos, !recorded) << report;
  }
}

// What the run does with a file too short for a record: the King file's bytes become its one record;
// another such file is emptied with the rest, or passed over when nothing else is left to convert.
TEST(ConverterCheckTest, APartRecordAndAShortFileAreToldAsTheRunTreatsThem) {
  CheckRun run;
  addOldGame(run.memory);
  run.memory.addFile("DATA\\KING.DAT", Bytes(100));
  run.memory.addFile("DATA\\DRINKS.DAT", Bytes(12));
  EXPECT_EQ(run.check(), 0);
  const std::string report = run.console.transcript();
  EXPECT_NE(report.find("{LightCyan}DATA\\KING.DAT{Green} holds a part record of 100 bytes in 0.17 format:\n"
                        "the run makes it the file's one record, its missing bytes zero.\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("{LightCyan}DATA\\DRINKS.DAT{Green} holds 12 bytes, no whole record: the run empties it.\n"),
            std::string::npos)
      << report;

  // A game without a stamp, recognised as 0.18 by its player records of 1355 bytes and the marks
  // in its configuration. Section files that are absent altogether do not make the check fail.
  CheckRun finished;
  for (const char* name : {"DATA\\USERS.DAT", "DATA\\NPCS.DAT"}) finished.memory.addFile(name, Bytes(1355));
  finished.memory.addFile("DATA\\DRINKS.DAT", Bytes(12));
  finished.memory.addFile("DATA\\MAIL.DAT", Bytes());
  finished.memory.addFile("QUORVEX.CFG", linesOf(196, true));
  EXPECT_EQ(finished.check(), 0);
  const std::string nothing = finished.console.transcript();
  EXPECT_NE(nothing.find("{LightCyan}DATA\\DRINKS.DAT{Green} holds 12 bytes, no whole record: the run passes it "
                         "over.\n"),
            std::string::npos)
      << nothing;
  EXPECT_NE(nothing.find("{LightCyan}DATA\\MAIL.DAT{Green} is empty, in every format: the run passes it over.\n"),
            std::string::npos)
      << nothing;
  EXPECT_TRUE(finished.console.text().ends_with(
      "\nThere is nothing to convert.\nThe game is 0.18 or 0.19 already: quorvex-upgrader takes a 0.19 game to 0.20.\n"))
      << nothing;
}

// The fixture forbids creating files, so the check has to find this out without making a trial
// file. The directory gets the explaining line, while the verdict names the player file, the first
// that would have to be replaced there.
TEST(ConverterCheckTest, ADirectoryThatTakesNoNewFilesIsNamed) {
  CheckRun run;
  addOldGame(run.memory);
  ReadOnlyDirectoryDisk readOnlyData(run.memory, "DATA");
  EXPECT_EQ(run.check(readOnlyData), 1);
  const std::string report = run.console.transcript();
  EXPECT_NE(report.find("{LightCyan}DATA{LightRed} does not take new files.\n"), std::string::npos) << report;
  EXPECT_TRUE(run.console.text().ends_with("The run cannot go ahead: DATA\\USERS.DAT cannot be replaced.\n")) << report;
}

}  // namespace
}  // namespace quorvex
