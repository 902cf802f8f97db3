/*
 * Runs the upgrader's check on a small game held in memory and compares its exit status and report
 * with the expected ones. A Game sets up the files and keeps the disk and clock, so what one step
 * leaves there is what the next one finds. That lets the first test check a 0.19 game, upgrade it
 * with a real run and check it again. The second test swaps in one unfit file at a time and
 * expects the check to refuse.
 */
#include <gtest/gtest.h>

#include <string>

#include "records/player_record_v18.h"
#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "upgrader/upgrader_run.h"
#include "upgrader/upgrader_plan.h"
#include "engine/game_assessment.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// The tests vary the number of lines, which decides whether the options can be placed: 196 is
// enough, 194 is not.
Bytes linesOf(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "value\r\n";
  return bytesOf(text);
}

// Apart from the one text the record is zero, which lies within the range of each ranged field.
Bytes convertedPlayers(int count) {
  PlayerRecordV18 record{};
  record.code15_1330.setText("AC0NRrUKYbFeE%D");
  Bytes file;
  for (int i = 0; i < count; ++i) {
    // The record's bytes go into the file as they lie in memory, so the size is a whole multiple
    // of the record: three records of 1355 bytes make 4065.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    file.insert(file.end(), bytes, bytes + sizeof record);
  }
  return file;
}

// There is no QUORVEX.VER at the start, so the first check has to tell the version from the files.
// The clock is fixed because its date appears in a later report.
struct Game {
  MemoryDisk disk;
  SetClock clock{CalendarDate{2026, 12, 20}};
  Game() {
    disk.addFile("DATA\\USERS.DAT", convertedPlayers(3));
    disk.addFile("DATA\\NPCS.DAT", convertedPlayers(1));
    disk.addFile("QUORVEX.CFG", linesOf(196));
    disk.setFreeSpace(5'000'000);
  }
  // The check's report, and its status; nothing may change.
  std::pair<int, std::string> check() {
    // The console is new for each check and has no answers to give, so the transcript holds this
    // one report.
    ScriptedConsole console;
    Host host{console, disk, clock};
    // The files are compared inside check(), so each test that calls it also proves that the disk
    // stayed as it was.
    const auto before = disk.durableFiles();
    const int status = checkUpgrader(host);
    EXPECT_EQ(disk.durableFiles(), before);
    return {status, console.transcript()};
  }
};

const std::string kHeading =
    "{White}What a run from 0.19 to 0.20 would do here. This check changes nothing.\n\n";

TEST(UpgraderCheckTest, AnOldGameCanGoAheadAndAnUpgradedOneHasNothingToConvert) {
  Game game;
  EXPECT_EQ(game.check(), std::make_pair(0, kHeading +
                                                "{LightCyan}QUORVEX.VER{White} is not there: the game's files "
                                                "tell its version.\n"
                                                "{Green}Every file that can tell reads as 0.19: 2 data files and "
                                                "QUORVEX.CFG.\n"
                                                "{LightCyan}DATA\\USERS.DAT{Green} holds 3 records in 0.19 format.\n"
                                                "{LightCyan}DATA\\NPCS.DAT{Green} holds 1 record in 0.19 format.\n"
                                                "{LightCyan}QUORVEX.CFG{Green} has 196 lines: the 0.20 options can "
                                                "all be placed.\n"
                                                "{LightCyan}The game directory{Green} takes new files.\n"
                                                "{LightCyan}DATA{Green} takes new files.\n"
                                                "The disk has 5.0 MB free; the run needs 0.1 MB at its "
                                                "fullest.\n"
                                                "\nThe run can go ahead.\n"));
  {
    // The run has its own console but shares the game's disk and clock. "5" and "Ulgmog" answer
    // options 195 and 196.
    ScriptedConsole console({"Y", "5", "Ulgmog", ""});
    Host host{console, game.disk, game.clock};
    ASSERT_EQ(runUpgrader(host), 0);
  }
  // The version now comes from the QUORVEX.VER that the run wrote, with the clock's date. The
  // status is 0 again: nothing to convert is no failure.
  EXPECT_EQ(game.check(), std::make_pair(0, kHeading +
                                                "{LightCyan}QUORVEX.VER{Green} says the game is 0.20 (" +
                                                stampingProgram(upgraderPlan()) + ", 2026-12-20).\n" +
                                                "{LightCyan}DATA\\USERS.DAT{Green} is already in 0.20 format.\n"
                                                "{LightCyan}DATA\\NPCS.DAT{Green} is already in 0.20 format.\n"
                                                "{LightCyan}QUORVEX.CFG{Green} is already in 0.20 format.\n"
                                                "\nThere is nothing to convert.\n"));
}

TEST(UpgraderCheckTest, A017GameOrAShortConfigurationCannotGoAhead) {
  Game older;
  // Takes the place of the good file with two records of 1313 bytes. The 2626 bytes are a whole
  // number of neither 1355-byte (0.19) nor 1357-byte (0.20) records.
  older.disk.addFile("DATA\\NPCS.DAT", Bytes(2 * 1313));
  auto [status, report] = older.check();
  EXPECT_EQ(status, 1);
  EXPECT_NE(report.find("{LightCyan}DATA\\NPCS.DAT{LightRed} is in neither 0.19 nor 0.20 format.\n"
                        "{White}It holds whole 0.17 records: convert it with quorvex-converter first.\n"),
            std::string::npos)
      << report;
  // The verdict must be the last line and name the file that holds the run back.
  EXPECT_TRUE(report.ends_with("{LightRed}The run cannot go ahead: DATA\\NPCS.DAT cannot be converted.\n")) << report;

  // A fresh game, so that its data files are fit and the configuration alone is at fault. 194
  // lines is one short of the 195 needed, and the check says so before any question is asked.
  Game shortConfig;
  shortConfig.disk.addFile("QUORVEX.CFG", linesOf(194));
  auto [shortStatus, shortReport] = shortConfig.check();
  EXPECT_EQ(shortStatus, 1);
  EXPECT_NE(shortReport.find("{LightCyan}QUORVEX.CFG{LightRed} has only 194 lines: the 0.20 options need at least "
                             "195.\n"),
            std::string::npos)
      << shortReport;
}

}  // namespace
}  // namespace quorvex
