/*
 * Runs the whole upgrader against a game held in memory and compares what it says and what it
 * leaves on disk. Each test builds one or more Installations, alters the disk before the run, lets
 * the scripted answers drive runUpgrader, then reads the console and the disk back. Tests that
 * expect no change take a durableFiles snapshot after the setup and before the run, so the setup
 * itself is not counted as a change. The later tests feed the files one run leaves into a fresh
 * Installation, which shows what a repeated or partial upgrade does.
 */
#include "upgrader/upgrader_run.h"
#include "upgrader/upgrader_plan.h"
#include "engine/game_assessment.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "records/player_record_v18.h"

#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "toolkit/fatal_stop.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// A 0.20 record is two bytes longer than a 0.19 one, so record r starts at r * 1355 before the run
// and at r * 1357 after it.
constexpr std::size_t kPlayerV19 = 1355, kPlayerV20 = 1357;

// Files the run looks for but leaves byte for byte. Their order here is the order in which the run
// reports missing ones, and a test below relies on it.
const char* const kSectionFiles[] = {"DATA\\KING.DAT",   "DATA\\MAIL.DAT",     "DATA\\RQUESTS.DAT",
                                     "DATA\\DRINKS.DAT", "DATA\\PLMARKET.DAT", "DATA\\WANTED.DAT"};

// One game with its console and clock. Members are initialised in the order they are declared, so
// host has to stay after the three objects it is built from.
struct Installation {
  MemoryDisk disk;
  ScriptedConsole console;
  SetClock clock{CalendarDate{2026, 12, 20}};
  Host host{console, disk, clock};

  // The default game has three player records and one non-player record, all zero bytes, and no
  // QUORVEX.CFG, so a plain run reports that file as skipped. Each section file holds its own
  // name, so a mix-up between two of them would show. The single answer Y is enough for such a
  // game.
  explicit Installation(std::vector<std::string> answers = {"Y"}) : console(std::move(answers)) {
    disk.addFile("DATA\\USERS.DAT", Bytes(3 * kPlayerV19));
    disk.addFile("DATA\\NPCS.DAT", Bytes(kPlayerV19));
    for (const char* name : kSectionFiles) disk.addFile(name, bytesOf(name));
  }
  int run() { return runUpgrader(host); }
};

// Built in a loop because the line character takes more than one byte in UTF-8, so the
// count-and-char constructor of std::string cannot repeat it. It must be defined before
// kStartScreen, which copies it during start-up.
const std::string kRule = [] {
  std::string rule;
  for (int i = 0; i < 51; ++i) rule += "\u2500";
  return rule;
}();

// Stops right at the question, so that each test can append the echoed answer, " Yes" or " No".
// The words in braces are colour changes, which transcript() shows and text() leaves out.
const std::string kStartScreen = "{clear}{LightGray}\n{LightMagenta}" + kRule +
                                 "\n{Magenta} Quorvex Upgrader, version {LightBlue}0.19{Magenta}  to  {Yellow}0.20\n"
                                 "{LightMagenta}" + kRule +
                                 "\n\n{LightGreen}This program will Update the following files :\n"
                                 "{LightCyan} DATA\\USERS.DAT\n DATA\\NPCS.DAT\n\n\n"
                                 "{LightRed}You should backup your Quorvex game (all files) before proceeding.\n"
                                 "{Green}\nGo ahead with Conversion ? (Y/[N])";

// Starts after the row of asterisks, so the same text serves both the full transcripts and the
// tests that compare just the ending.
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
  // Three records grow from 4065 to 4071 bytes.
  EXPECT_EQ(game.disk.contents("DATA\\USERS.DAT")->size(), 3 * kPlayerV20);
  EXPECT_EQ(game.disk.contents("DATA\\NPCS.DAT")->size(), kPlayerV20);
  for (const char* name : kSectionFiles) EXPECT_EQ(game.disk.contents(name), bytesOf(name)) << name;
  // The stamp counts records, not bytes, and takes its date from the set clock. The program name
  // comes from the plan, so a change there needs no change here.
  EXPECT_EQ(game.disk.contents("QUORVEX.VER"),
            bytesOf("Quorvex game version: the game ignores this file\r\nversion\t0.20\r\n"
                    "program\t" + stampingProgram(upgraderPlan()) + "\r\ndate\t2026-12-20\r\n"
                    "records\t3\tDATA\\USERS.DAT\r\nrecords\t1\tDATA\\NPCS.DAT\r\nend\r\n"));
  // Two player files, six section files and the new stamp make nine, so no temporary file stays
  // behind and no QUORVEX.CFG is created.
  EXPECT_EQ(game.disk.fileNames().size(), 9u);
}

TEST(UpgraderRunTest, EveryRecordGetsItsTwoFivesAndTheFilesStayInOrder) {
  Installation game;
  Bytes users(3 * kPlayerV19);
  // Marks each record with its own letter at offset 66. For the second record that is byte 1355 +
  // 66 = 1421 going in and 1357 + 66 = 1423 coming out, so a wrong stride or a swapped order would
  // show.
  for (std::size_t r = 0; r < 3; ++r) users[r * kPlayerV19 + 66] = static_cast<std::uint8_t>('a' + r);
  game.disk.addFile("DATA\\USERS.DAT", users);
  game.run();
  Bytes out = *game.disk.contents("DATA\\USERS.DAT");
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(out[r * kPlayerV20 + 66], 'a' + r);
    // The last four bytes are two little-endian 16-bit fives. The input was zero there, so the run
    // sets the value at 1353 as well as adding the one at 1355.
    EXPECT_EQ(Bytes(out.begin() + r * kPlayerV20 + 1353, out.begin() + (r + 1) * kPlayerV20), (Bytes{5, 0, 5, 0}));
  }
}

TEST(UpgraderRunTest, DecliningTouchesNothing) {
  // An empty answer takes the default shown in brackets, so it is echoed as No just like N.
  // Declining counts as a normal end and returns 0.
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
  // The missing file is reported after both player files are converted and before QUORVEX.CFG.
  EXPECT_NE(noKing.console.text().find("Converting DATA\\NPCS.DAT to 0.20 format... DONE.\n"
                                       "DATA\\KING.DAT not found. Skipped.\nQUORVEX.CFG not found. Skipped.\n"),
            std::string::npos);
  EXPECT_TRUE(noKing.console.transcript().ends_with(kSuccessEnd));

  Installation noSections;
  for (const char* name : kSectionFiles) noSections.disk.erase(name);
  EXPECT_EQ(noSections.run(), 0);
  std::string reports;
  // Joined into one string, so the search also proves that the six reports follow each other in
  // this order with nothing in between.
  for (const char* name : kSectionFiles) reports += std::string(name) + " not found. Skipped.\n";
  EXPECT_NE(noSections.console.text().find(reports), std::string::npos);

  Installation noUsers;
  noUsers.disk.erase("DATA\\USERS.DAT");
  EXPECT_EQ(noUsers.run(), 0);
  EXPECT_NE(noUsers.console.text().find("DATA\\USERS.DAT not found. Skipped.\nConverting DATA\\NPCS.DAT"),
            std::string::npos);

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

TEST(UpgraderRunTest, APlayerFileFailureNamesFilexAndChangesNothing) {
  Installation game;
  // The fault hits the second write to the temporary file, not the data file itself. Adding
  // DATA\NPCS.DAT on the next line therefore does not use it up.
  game.disk.injectFault({.nth = 2, .error = 101, .op = DiskOp::Write, .file = "DATA\\NPCS.TMP"});
  game.disk.addFile("DATA\\NPCS.DAT", Bytes(3 * kPlayerV19));
  const auto before = game.disk.durableFiles();
  EXPECT_EQ(game.run(), 1);
  EXPECT_TRUE(game.console.text().ends_with(
      "Converting DATA\\NPCS.DAT to 0.20 format...File-Alert! Unable to WRITE : FILEX\n"
      "DATA\\NPCS.DAT left unchanged.\n\nNothing was changed.\n*Press a key*\n"))
      << game.console.text();
  // The snapshot covers DATA\USERS.DAT too, which comes first in the plan: a failure in the second
  // file must leave the first in its old form as well.
  EXPECT_EQ(game.disk.durableFiles(), before);
}

// Player records of 0.19 as the converter wrote them, their names of different lengths so that text
// tails show: each with its code text.
Bytes convertedPlayers(std::initializer_list<const char*> names) {
  Bytes file;
  for (const char* name : names) {
    // Value-initialised, so every byte not set below is zero and the files come out the same each
    // time.
    PlayerRecordV18 record{};
    record.text30_0000.setText(name);
    record.code15_1330.setText("AC0NRrUKYbFeE%D");
    record.int16_1353.set(5);
    // Copies the record as it lies in memory, which works because its layout is the file's layout.
    // A member added to the record would change the length of these files.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    file.insert(file.end(), bytes, bytes + sizeof record);
  }
  return file;
}

// Numbers the lines from 1, so each line's text tells its place, and ends them with CR LF.
Bytes linesOf(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "value " + std::to_string(line) + "\r\n";
  return bytesOf(text);
}

// Empties the disk first, so none of the Installation's default files can stand in for one that is
// absent from the given set.
void replaceFiles(MemoryDisk& disk, const std::map<std::string, Bytes>& files) {
  for (const std::string& name : disk.fileNames()) disk.erase(name);
  for (const auto& [name, bytes] : files) disk.addFile(name, bytes);
}

// A second run over an upgraded game changes no byte. QUORVEX.CFG cannot show that it holds options
// 195 and 196, but the game has one version: with its player files upgraded, so is it.
TEST(UpgraderRunTest, ASecondRunPassesOverEveryFileAndEndsWell) {
  // The answers after Y are for a run that has a QUORVEX.CFG to upgrade. The second run below gets
  // Y alone, since a file already in 0.20 format is skipped without questions.
  Installation game({"Y", "5", "Ulgmog", ""});
  game.disk.addFile("DATA\\USERS.DAT", convertedPlayers({"Abercrombie", "Bo"}));
  game.disk.addFile("DATA\\NPCS.DAT", convertedPlayers({"Celestine"}));
  game.disk.addFile("QUORVEX.CFG", linesOf(196));
  // Stops the test here on failure, because everything after it compares against the result of
  // this run.
  ASSERT_EQ(game.run(), 0);
  const auto upgraded = game.disk.durableFiles();

  Installation again;
  replaceFiles(again.disk, upgraded);
  EXPECT_EQ(again.run(), 0);
  EXPECT_EQ(again.console.transcript(),
            kStartScreen + " Yes\n\n{clear}\n" +
                "{LightCyan}DATA\\USERS.DAT{Green} is already in 0.20 format. Skipped.\n"
                "{LightCyan}DATA\\NPCS.DAT{Green} is already in 0.20 format. Skipped.\n"
                "{LightCyan}QUORVEX.CFG{Green} is already in 0.20 format. Skipped.\n\n\n{White}" +
                std::string(51, '*') + "\n" + kSuccessEnd);
  EXPECT_EQ(again.disk.durableFiles(), upgraded);
}

TEST(UpgraderRunTest, AProblemInAnyFileChangesNothing) {
  // `make` alters the default game, and `lines` is what the run prints between clearing the screen
  // and "Nothing was changed." A case whose message switches to white must end with the colour
  // switched back, as the closing words follow in light red.
  struct Case {
    const char* what;
    std::function<void(MemoryDisk&)> make;
    std::string lines;
  };
  // The 0.17 case is 2 * 1313 = 2626 bytes, which is a multiple of neither 1355 nor 1357, so the
  // file fits no expected format. The advice in its message is the text given in
  // kOlderPlayerRecords.
  const Case cases[] = {
      {"a configuration of 194 lines", [](MemoryDisk& disk) { disk.addFile("QUORVEX.CFG", linesOf(194)); },
       "{LightCyan}QUORVEX.CFG{LightRed} has only 194 lines: the 0.20 options need at least 195.\n\n"},
      {"0.17 player records", [](MemoryDisk& disk) { disk.addFile("DATA\\USERS.DAT", Bytes(2 * 1313)); },
       "{LightCyan}DATA\\USERS.DAT{LightRed} is in neither 0.19 nor 0.20 format.\n"
       "{White}It holds whole 0.17 records: convert it with quorvex-converter first.\n\n{LightRed}"},
      {"a refused record",
       [](MemoryDisk& disk) {
         Bytes npcs(2 * kPlayerV19);
         // Byte 1355 + 714 = 2069 is offset 714 of the second record, and the message counts
         // records from 1. The value 11 is the first one above the accepted range.
         npcs[kPlayerV19 + 714] = 11;
         disk.addFile("DATA\\NPCS.DAT", npcs);
       },
       "{LightRed}Record 2 of DATA\\NPCS.DAT holds 11 in byte_0714, outside 0..10.\n\n"},
      {"a link of another user's",
       [](MemoryDisk& disk) {
         disk.setLink("DATA\\NPCS.DAT", LinkLook{.isLink = true,
                                                   .followed = false,
                                                   .leadsTo = "/srv/root/npcs.dat",
                                                   .linkOwner = "nobody",
                                                   .fileOwner = "root"});
       },
       "{LightCyan}DATA\\NPCS.DAT{LightRed} leads through a link of nobody's to /srv/root/npcs.dat, a file of root's: "
       "the run follows a link only when it is this user's, root's or the file owner's.\n\n"},
      {"DATA a link of another user's to nowhere",
       [](MemoryDisk& disk) {
         // Here the link is the directory, not a file in it. Its target does not exist, so no file
         // owner is given and the message speaks of the directory's owner.
         disk.setLink("DATA", LinkLook{.isLink = true, .followed = false, .leadsTo = "/gone", .linkOwner = "nobody"});
       },
       "{LightCyan}DATA{LightRed} leads through a link of nobody's to /gone, which is not there: the run follows a "
       "link only when it is this user's, root's or the directory owner's.\n\n"},
  };
  for (const Case& c : cases) {
    Installation game;
    c.make(game.disk);
    const auto before = game.disk.durableFiles();
    EXPECT_EQ(game.run(), 1) << c.what;
    // No "Converting" line appears in any of these cases: the run finds the problem after the
    // operator agrees but before it converts the first file.
    EXPECT_EQ(game.console.transcript(),
              kStartScreen + " Yes\n\n{clear}\n" + c.lines + "Nothing was changed.\n*Press a key*\n")
        << c.what;
    EXPECT_EQ(game.disk.durableFiles(), before) << c.what;
  }
}

// Over a game whose stamp says 0.20 and one of whose player files was put back from before the run,
// the run upgrades that file alone, the non-player characters taking their text tails from the last
// player as in one uninterrupted run, and leaves QUORVEX.CFG and the stamp as they are. Without the
// stamp the files disagree, and nothing changes until the operator says the game is 0.20.
TEST(UpgraderRunTest, ARunOverAPartlyUpgradedGameFinishesItAsOneRunWould) {
  // Three records each: read as 0.20 records, the second breaks the marks (its name's letters shifted
  // onto a length byte), as a game's own files do.
  const Bytes players = convertedPlayers({"Abercrombie of the North", "Celestine Mar", "Fo"});
  // Two-letter names leave most of the text field as tail, so tails taken from the wrong record
  // would change the bytes of the finished file.
  const Bytes npcs = convertedPlayers({"Dy", "Eo", "Gu"});
  // The reference: one uninterrupted run, whose files the partial runs below have to reproduce.
  Installation whole({"Y", "5", "Ulgmog", ""});
  whole.disk.addFile("DATA\\USERS.DAT", players);
  whole.disk.addFile("DATA\\NPCS.DAT", npcs);
  whole.disk.addFile("QUORVEX.CFG", linesOf(196));
  ASSERT_EQ(whole.run(), 0);
  const auto upgraded = whole.disk.durableFiles();

  // Each pass puts back a different one of the two player files. With the players already
  // upgraded, the non-player characters must draw their tails from a 0.20 file.
  for (const auto& [name, old] : std::vector<std::pair<std::string, Bytes>>{{"DATA\\USERS.DAT", players},
                                                                           {"DATA\\NPCS.DAT", npcs}}) {
    // Lays down the upgraded files and then the old one over its upgraded form, so the last
    // addFile must stay last. `stamped` decides whether QUORVEX.VER comes along.
    auto putBack = [&](Installation& game, bool stamped) {
      for (const auto& [file, bytes] : upgraded) {
        if (stamped || file != "QUORVEX.VER") game.disk.addFile(file, bytes);
      }
      game.disk.addFile(name, old);
    };
    Installation part;
    putBack(part, true);
    EXPECT_EQ(part.run(), 0) << name << part.console.text();
    EXPECT_EQ(part.disk.durableFiles(), upgraded) << name;

    Installation unstamped;
    putBack(unstamped, false);
    const auto before = unstamped.disk.durableFiles();
    EXPECT_EQ(unstamped.run(), 1) << name;
    // The file that reads as 0.19 is named first, whichever of the two it is. The search stops at
    // the directory because the other file's name changes with the pass.
    EXPECT_NE(unstamped.console.text().find("The game's files disagree about its version: " + name +
                                            " reads as 0.19,\nDATA\\"),
              std::string::npos)
        << unstamped.console.text();
    EXPECT_EQ(unstamped.disk.durableFiles(), before);

    Installation declared;
    putBack(declared, false);
    RunSettings settings;
    // The operator's statement takes the place of the stamp. Installation::run passes no settings,
    // so this case calls runUpgrader itself.
    settings.gameVersion = "0.20";
    EXPECT_EQ(runUpgrader(declared.host, settings), 0) << declared.console.text();
    auto files = declared.disk.durableFiles();
    auto expected = upgraded;
    // The stamp is taken out of both sides, so the comparison covers the game's own files. Erasing
    // a name that is not in the map does nothing.
    files.erase("QUORVEX.VER");
    expected.erase("QUORVEX.VER");
    EXPECT_EQ(files, expected) << name;
  }
}

}  // namespace
}  // namespace quorvex
