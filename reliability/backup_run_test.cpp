// Whole runs of both programs with --backup=DIR, and --restore=DIR after them, on the test disk:
// the game ends as a run without the backup leaves it, DIR holds every file the run replaced or
// deleted as it was, by links on one file system and as copies elsewhere, and a restore puts the game
// back byte for byte. Crashed at each of their operations, and failed at each, the game is as before
// or (after the next run) as after one uninterrupted run, and DIR is either empty or a whole backup,
// never a part of one. What the backup's directory or the restore's cannot be is refused with nothing
// changed, by the run and its check alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/whole_run.h"

namespace quorvex::reliability {
namespace {

using testsupport::FileSystemSetup;

constexpr std::string_view kNothingChanged = "\nNothing was changed.\n*Press a key*\n";
constexpr std::string_view kCommitFinished = "The changes of an interrupted run were put in place first.\n";
const std::string kCommitRecord = "QXCOMMIT.JNL";
const std::string kList = "QXBACKUP.TXT";

bool hasText(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }
std::string ending(const std::string& text) { return text.size() > 600 ? "..." + text.substr(text.size() - 600) : text; }
bool holdsRecord(const GameFiles& files) { return files.count(kCommitRecord) != 0; }

// Where a backup goes: as the operator names it, where the test disk holds it, and the disk around it.
struct Place {
  std::string name;
  std::string directory;
  std::string tree;
  std::vector<std::pair<std::string, FileSystemSetup>> fileSystems;
  bool hardLinks = true;
  bool links = true;  // whether the files get there by links
};

const Place& oneFileSystem() {
  static const Place place{"one_file_system", "BAK", "BAK", {}, true, true};
  return place;
}
const Place& anotherFileSystem() {
  static const Place place{"another_file_system", "/mnt/old", "MNT\\old", {{"MNT", {}}}, true, false};
  return place;
}
const Place& withoutLinks() {
  static const Place place{"without_links", "BAK", "BAK", {}, false, false};
  return place;
}

DiskSetup setupAt(const Place& place, bool backup = true) {
  DiskSetup setup;
  if (backup) setup.settings.backupDirectory = place.directory;
  setup.fileSystems = place.fileSystems;
  setup.hardLinks = place.hardLinks;
  return setup;
}

bool isBelow(const std::string& name, const std::string& tree) {
  return name.size() > tree.size() && name.compare(0, tree.size(), tree) == 0 && name[tree.size()] == '\\';
}

// The files below the backup's directory, by their names there; and the game's own, without them.
GameFiles backupPart(const GameFiles& files, const Place& place) {
  GameFiles part;
  for (const auto& [name, bytes] : files) {
    if (isBelow(name, place.tree)) part[name.substr(place.tree.size() + 1)] = bytes;
  }
  return part;
}
GameFiles gamePart(const GameFiles& files, const Place& place) {
  GameFiles part;
  for (const auto& [name, bytes] : files) {
    if (!isBelow(name, place.tree)) part[name] = bytes;
  }
  return part;
}

GameFiles withoutTemporaries(GameFiles files) {
  std::erase_if(files, [](const auto& file) { return isTemporaryFile(file.first); });
  return files;
}

bool directoryThere(const RunOutcome& run, const Place& place) {
  return std::any_of(run.directories.begin(), run.directories.end(), [&](const std::string& name) {
    return name == place.tree || isBelow(name, place.tree);
  });
}

// What a run replaced or deleted, as its disk saw it: the files its renames and erasures took the
// place of, those of the game before it only (not the leftovers of an earlier run).
std::set<std::string> changedByRun(const RunOutcome& run, const GameFiles& before) {
  std::set<std::string> changed;
  for (const TracedOperation& op : run.operations) {
    if (op.result != 0) continue;
    std::string name;
    if (op.op == DiskOp::Rename) name = op.file.substr(op.file.find(" to ") + 4);
    if (op.op == DiskOp::Erase) name = op.file;
    // Where the file system takes no links, a file the run deletes is moved to its second name.
    if (op.op == DiskOp::RenameAsIs && op.file.ends_with("~")) name = op.file.substr(0, op.file.find(" to "));
    if (!name.empty() && before.count(name) != 0 && !isTemporaryFile(name)) changed.insert(name);
  }
  return changed;
}

// Whether the run got as far as making its backup: it tried to make the record of its making.
bool reachedBackup(const RunOutcome& run) {
  return std::any_of(run.operations.begin(), run.operations.end(), [](const TracedOperation& op) {
    return op.op == DiskOp::Create && op.file == "QXBACKUP.JNL";
  });
}

// Whether the run's erasure of `name` failed.
bool failedErasureOf(const RunOutcome& run, const std::string& name) {
  return std::any_of(run.operations.begin(), run.operations.end(), [&](const TracedOperation& op) {
    return op.op == DiskOp::Erase && op.file == name && op.result != 0;
  });
}

// What DIR holds when the backup of `game`'s run is whole: each file the run changed as it was
// before, and the list that names them with their sizes, the program and its versions.
void expectWholeBackup(const GameFiles& backup, const GameFiles& game, const std::set<std::string>& changed,
                       const ProgramUnderTest& program) {
  GameFiles files = backup;
  ASSERT_EQ(files.count(kList), 1u) << "no list in the backup";
  const std::string list(files.at(kList).begin(), files.at(kList).end());
  files.erase(kList);
  GameFiles expected;
  for (const std::string& name : changed) expected[name] = game.at(name);
  EXPECT_EQ(differences(expected, files), "");
  // The list, line by line: its file lines in any order.
  std::istringstream lines(list);
  std::vector<std::string> heading;
  std::set<std::string> listed;
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(line.ends_with("\r")) << line;
    line.pop_back();
    if (line.starts_with("file\t")) {
      listed.insert(line);
    } else {
      heading.push_back(line);
    }
  }
  const bool converter = program.version == sample::GameVersion::V017;
  EXPECT_EQ(heading, (std::vector<std::string>{"Quorvex maintenance: a backup of the game before a run",
                                               converter ? "program\tConverter" : "program\tUpgrader",
                                               converter ? "from\t0.17" : "from\t0.19",
                                               converter ? "to\t0.18" : "to\t0.20", "end"}));
  std::set<std::string> expectedLines;
  for (const auto& [name, bytes] : expected) expectedLines.insert("file\t" + std::to_string(bytes.size()) + "\t" + name);
  EXPECT_EQ(listed, expectedLines);
}

// A backup's directory that holds nothing of a backup: no file under the name a backup gives it.
void expectNoBackupFile(const GameFiles& backup) {
  for (const auto& [name, bytes] : backup) EXPECT_TRUE(name.ends_with("$")) << name << " stands in the backup";
}

// The screen of a run with a backup: that of the run without, with the line of the backup's making
// before the commit and the two lines of where it is and how to put it back at the end.
std::string withoutBackupLines(std::string text, const Place& place, const ProgramUnderTest& program) {
  for (const std::string& line :
       {"Keeping the old files in " + place.directory + "... DONE.\n",
        "The game as it was before the run is in " + place.directory + ".\nTo put it back, run this in the game directory:\nquorvex-" +
            program.name + " --restore=" + place.directory + "\n\n"}) {
    const std::size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << "no line " << line;
    if (at != std::string::npos) text.erase(at, line.size());
  }
  return text;
}

// The loops over every operation run a whole program hundreds of times. What they test is the engine
// over the test disk, the same code on both hosts; under Wine, where the Windows build's tests run,
// they would take many minutes, so they run on the POSIX build.
bool loopsOverEveryOperationRunHere() {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}
constexpr std::string_view kLoopsElsewhere = "the loops over every operation run on the POSIX build";

struct BackupCase {
  const ProgramUnderTest* program;
  GameShape shape;
  const Place* place;
};

void PrintTo(const BackupCase& c, std::ostream* out) {
  *out << c.program->name << " on a " << shapeName(c.shape) << " installation, its backup on " << c.place->name;
}

std::string backupCaseName(const testing::TestParamInfo<BackupCase>& info) {
  return info.param.program->name + "_" + shapeName(info.param.shape) + "_" + info.param.place->name;
}

std::vector<BackupCase> backupCases() {
  std::vector<BackupCase> cases;
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    for (const Place* place : {&oneFileSystem(), &anotherFileSystem(), &withoutLinks()}) {
      cases.push_back({program, GameShape::Complete, place});
    }
    cases.push_back({program, GameShape::Ragged, &oneFileSystem()});
    cases.push_back({program, GameShape::Sparse, &anotherFileSystem()});
  }
  return cases;
}

class BackupRunTest : public testing::TestWithParam<BackupCase> {
 protected:
  const ProgramUnderTest& program() const { return *GetParam().program; }
  const Place& place() const { return *GetParam().place; }
  GameFiles game() const { return smallGame(program(), GetParam().shape); }
};

TEST_P(BackupRunTest, TheRunKeepsTheOldGameAndARestorePutsItBackForTheSameRunAgain) {
  const GameFiles game = this->game();
  const RunOutcome plain = runWholeProgram(program(), game, setupAt(place(), /*backup=*/false));
  ASSERT_EQ(plain.status, 0) << ending(plain.text);
  const RunOutcome run = runWholeProgram(program(), game, setupAt(place()));
  ASSERT_EQ(run.status, 0) << ending(run.text);
  EXPECT_EQ(differences(plain.files, gamePart(run.files, place())), "");
  EXPECT_EQ(textDifference(plain.text, withoutBackupLines(run.text, place(), program())), "");
  const std::set<std::string> changed = changedByRun(plain, game);
  ASSERT_FALSE(changed.empty());
  expectWholeBackup(backupPart(run.files, place()), game, changed, program());
  EXPECT_EQ(differences(run.files, run.durable), "") << "the backup is durable when the run ends";
  std::uint64_t kept = 0, replaced = 0;
  for (const std::string& name : changed) {
    kept += game.at(name).size();
    if (plain.files.count(name) != 0) replaced += game.at(name).size();
  }
  // Where the game's own file system takes no links, the commit keeps a copy of each file it replaces.
  const std::uint64_t commitCopies = place().hardLinks ? 0 : replaced;
  EXPECT_EQ(run.copiedBytes, (place().links ? 0 : kept) + commitCopies);

  // The restore puts back exactly the game before the run, and the backup stays as it was.
  DiskSetup again = setupAt(place(), false);
  again.directories = run.directories;
  const RunOutcome restored = runWholeProgram(program(), run.files, again, RunKind::Restore, place().directory);
  ASSERT_EQ(restored.status, 0) << ending(restored.text);
  EXPECT_TRUE(hasText(restored.text, "DONE! The game is back as it was before the run that made the backup in " +
                                         place().directory + ".\n"))
      << ending(restored.text);
  EXPECT_EQ(differences(withoutTemporaries(game), gamePart(restored.files, place())), "");
  EXPECT_EQ(differences(backupPart(run.files, place()), backupPart(restored.files, place())), "");
  // The restore's commit keeps a copy of each converted file it replaces there too.
  std::uint64_t restoreCopies = 0;
  for (const std::string& name : changed) {
    if (!place().hardLinks && plain.files.count(name) != 0) restoreCopies += plain.files.at(name).size();
  }
  EXPECT_EQ(restored.copiedBytes, kept + restoreCopies) << "a restore copies, never links the game to its backup";
  // Over the game put back, the same run gives the same game.
  const RunOutcome second = runWholeProgram(program(), gamePart(restored.files, place()), again);
  EXPECT_EQ(second.status, 0) << ending(second.text);
  EXPECT_EQ(differences(plain.files, second.files), "");
}

// A stamped game, one of whose files was put back by hand: the run with a backup converts that file
// alone and keeps the game's stamp in the backup although it leaves the stamp as it is, so that the
// restore gives back the game exactly as it was, stamp and all. A backup that holds no stamp (the run
// made the game's first one) has the restore delete the one the run made.
TEST(StampedBackupTest, TheRestoreGivesBackTheStampTheGameHad) {
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    SCOPED_TRACE(program->name);
    const GameFiles old = smallGame(*program);
    const RunOutcome first = runWholeProgram(*program, old, setupAt(oneFileSystem()));
    ASSERT_EQ(first.status, 0) << ending(first.text);
    EXPECT_EQ(backupPart(first.files, oneFileSystem()).count("QUORVEX.VER"), 0u);
    DiskSetup again = setupAt(oneFileSystem(), false);
    again.directories = first.directories;
    const RunOutcome undone = runWholeProgram(*program, first.files, again, RunKind::Restore,
                                              oneFileSystem().directory);
    ASSERT_EQ(undone.status, 0) << ending(undone.text);
    EXPECT_TRUE(hasText(undone.text, "and will delete QUORVEX.VER, which the run made.\n")) << undone.text;
    EXPECT_EQ(differences(withoutTemporaries(old), gamePart(undone.files, oneFileSystem())), "");

    GameFiles mixed = gamePart(first.files, oneFileSystem());
    mixed.at("DATA\\USERS.DAT") = old.at("DATA\\USERS.DAT");
    const RunOutcome run = runWholeProgram(*program, mixed, setupAt(oneFileSystem()));
    ASSERT_EQ(run.status, 0) << ending(run.text);
    const GameFiles backup = backupPart(run.files, oneFileSystem());
    ASSERT_EQ(backup.count("QUORVEX.VER"), 1u);
    EXPECT_EQ(backup.at("QUORVEX.VER"), mixed.at("QUORVEX.VER"));
    EXPECT_EQ(gamePart(run.files, oneFileSystem()).at("QUORVEX.VER"), mixed.at("QUORVEX.VER"));
    DiskSetup restoring = setupAt(oneFileSystem(), false);
    restoring.directories = run.directories;
    const RunOutcome restored =
        runWholeProgram(*program, run.files, restoring, RunKind::Restore, oneFileSystem().directory);
    ASSERT_EQ(restored.status, 0) << ending(restored.text);
    EXPECT_EQ(differences(mixed, gamePart(restored.files, oneFileSystem())), "");
  }
}

// A backup on a file system in memory alone (a tmpfs, which a restart empties) is told so by the check
// and by the run; a disk that can take too few new files, for want of free inodes with bytes to
// spare, stops the run before anything changes, and the check says why.
TEST(BackupRoomTest, ABackupInMemoryAloneIsToldAndTooFewFreeInodesStopTheRun) {
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    SCOPED_TRACE(program->name);
    const GameFiles game = smallGame(*program);
    FileSystemSetup inMemory;
    inMemory.outlivesRestart = false;
    const Place tmpfs{"in_memory", "/run/old", "RUN\\old", {{"RUN", inMemory}}, true, false};
    const std::string line = "/run/old lies on a file system in memory alone (a tmpfs or ramfs): a restart of";
    const RunOutcome check = runWholeProgram(*program, game, setupAt(tmpfs), RunKind::Check);
    EXPECT_EQ(check.status, 0) << check.text;
    EXPECT_TRUE(hasText(check.text, line)) << check.text;
    const RunOutcome run = runWholeProgram(*program, game, setupAt(tmpfs));
    EXPECT_EQ(run.status, 0) << ending(run.text);
    EXPECT_TRUE(hasText(run.text, "DONE.\n" + line)) << run.text;
    EXPECT_FALSE(hasText(runWholeProgram(*program, game, setupAt(oneFileSystem())).text, "in memory alone"));

    FileSystemSetup fewInodes;
    fewInodes.freeFiles = 1;
    DiskSetup crowded;
    crowded.fileSystems = {{"DATA", fewInodes}};
    const RunOutcome refused = runWholeProgram(*program, game, crowded);
    EXPECT_EQ(refused.status, 1) << ending(refused.text);
    EXPECT_TRUE(hasText(refused.text, "can take 1 more file (its free inodes)")) << refused.text;
    EXPECT_EQ(differences(game, refused.files), "");
    const RunOutcome told = runWholeProgram(*program, game, crowded, RunKind::Check);
    EXPECT_TRUE(hasText(told.text, "can take too few new files.\n")) << told.text;
  }
}

// The disk crashes at each operation of a run with a backup. Without the commit record, the game is as
// before and DIR holds no file of a backup under its own name; once the run has begun its backup, the
// next run, with no backup asked for, takes away whatever the crashed run made there and is the clean
// run, and with the same backup asked for again, it makes the whole backup. (Before that the crashed
// run is one without a backup, whose next run the crash loop of the plain run follows.) With the
// record, the next run finishes the commit, the backup with it. The first run that finishes a commit
// is crashed at each of its own operations in turn, up to the first two after its record is gone.
TEST_P(BackupRunTest, ACrashAtEveryOperationLeavesTheBackupWholeOrNotBegun) {
  if (!loopsOverEveryOperationRunHere()) GTEST_SKIP() << kLoopsElsewhere;
  if (GetParam().shape != GameShape::Complete) {
    GTEST_SKIP() << "the complete installations on every kind of place stand for the rest";
  }
  const GameFiles game = this->game();
  const ExpectedInstallation expected = expectInstallation(program(), game);
  const std::set<std::string> changed = changedByRun(expected.clean, game);
  const GameFiles plainAfter = expected.clean.files;
  const RunOutcome clean = runWholeProgram(program(), game, setupAt(place()));
  std::uint64_t crashPoints = 0, recorded = 0, begun = 0, finishingCrashes = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    DiskSetup setup = setupAt(place());
    setup.fault = {.nth = nth, .crash = true};
    const RunOutcome run = runWholeProgram(program(), game, setup);
    if (!run.struck) break;
    ++crashPoints;
    SCOPED_TRACE(program().name + " crashing at " + describe(clean.operations, nth));
    for (const std::string& fault : lostOrCorrupted(expected, gamePart(run.durable, place()))) ADD_FAILURE() << fault;
    DiskSetup plain = setupAt(place(), false);
    plain.directories = run.directories;
    DiskSetup same = setupAt(place());
    same.directories = run.directories;
    if (holdsRecord(run.durable)) {
      ++recorded;
      const RunOutcome again = runWholeProgram(program(), run.durable, plain);
      EXPECT_TRUE(hasText(again.text, kCommitFinished)) << ending(again.text);
      EXPECT_EQ(again.status, 0) << ending(again.text);
      EXPECT_EQ(differences(plainAfter, gamePart(again.files, place())), "");
      expectWholeBackup(backupPart(again.files, place()), game, changed, program());
      {
        // DIR on a file system that does not outlive the restart after the crash: it comes back
        // empty, or not at all. The next run takes the commit back, says the backup was lost, and
        // with the backup asked for again makes it anew, whole, before it converts the game.
        GameFiles emptied = run.durable;
        std::erase_if(emptied, [&](const auto& file) { return isBelow(file.first, place().tree); });
        DiskSetup anew = setupAt(place());
        if (place().tree != "BAK") anew.directories = {place().tree};
        const RunOutcome afterLoss = runWholeProgram(program(), emptied, anew);
        EXPECT_EQ(afterLoss.status, 0) << ending(afterLoss.text);
        EXPECT_TRUE(hasText(afterLoss.text, place().directory + " lost files of the backup that an interrupted run "
                                                               "made there:\nthat run's changes were taken back"))
            << ending(afterLoss.text);
        EXPECT_EQ(differences(plainAfter, gamePart(afterLoss.files, place())), "");
        expectWholeBackup(backupPart(afterLoss.files, place()), game, changed, program());
      }
      if (recorded != 1) continue;
      for (std::uint64_t second = 1, finished = 0; finished < 2; ++second) {
        DiskSetup crashing = plain;
        crashing.fault = {.nth = second, .crash = true};
        const RunOutcome finishing = runWholeProgram(program(), run.durable, crashing);
        if (!finishing.struck) break;
        ++finishingCrashes;
        if (!holdsRecord(finishing.durable)) ++finished;
        DiskSetup third = plain;
        third.directories = finishing.directories;
        const RunOutcome last = runWholeProgram(program(), finishing.durable, third);
        EXPECT_EQ(last.status, 0) << ending(last.text);
        EXPECT_EQ(differences(plainAfter, gamePart(last.files, place())), "");
        expectWholeBackup(backupPart(last.files, place()), game, changed, program());
      }
      continue;
    }
    // Past its record, the commit is done, backup and all; before it, nothing of the backup stands
    // under its name.
    const GameFiles backup = backupPart(run.durable, place());
    if (!reachedBackup(run)) {
      EXPECT_EQ(differences({}, backup), "");
      EXPECT_FALSE(directoryThere(run, place()));
      continue;
    }
    const bool committed = backup.count(kList) != 0;
    if (committed) {
      expectWholeBackup(backup, game, changed, program());
    } else {
      if (!backup.empty()) ++begun;
      expectNoBackupFile(backup);
    }
    const RunOutcome again = runWholeProgram(program(), run.durable, plain);
    EXPECT_EQ(again.status, 0) << ending(again.text);
    EXPECT_EQ(differences(plainAfter, gamePart(again.files, place())), "");
    if (committed) {
      expectWholeBackup(backupPart(again.files, place()), game, changed, program());
      continue;
    }
    EXPECT_EQ(differences({}, backupPart(again.files, place())), "");
    EXPECT_FALSE(again.files.count("QXBACKUP.JNL")) << "the record of the backup's making stays";
    if (place().tree == "BAK") {
      EXPECT_FALSE(directoryThere(again, place())) << "the directory it made stays";
    }
    const RunOutcome withBackup = runWholeProgram(program(), run.durable, same);
    EXPECT_EQ(withBackup.status, 0) << ending(withBackup.text);
    EXPECT_EQ(differences(plainAfter, gamePart(withBackup.files, place())), "");
    expectWholeBackup(backupPart(withBackup.files, place()), game, changed, program());
  }
  std::cout << program().name << ", " << shapeName(GetParam().shape) << ", " << place().name << ": " << crashPoints
            << " crash points, " << recorded << " with the commit recorded, " << begun
            << " with the backup begun before it; " << finishingCrashes << " crashes of a run that finishes a commit\n";
  EXPECT_GT(recorded, 0u);
  EXPECT_GT(begun, 0u);
  EXPECT_GT(finishingCrashes, 0u);
}

// Each operation of a run with a backup that the backup adds or follows fails in turn, with a refusal
// and with a full disk: every operation on the backup's directory or its record, and every one from
// the backup's making on (those of the run before it are the plain run's, whose fault loop fails
// them). A run that says nothing was changed leaves the game and DIR (not even made) as they were;
// one that got as far as its commit record leaves a commit the next run finishes, backup and all.
TEST_P(BackupRunTest, AFailureAtEveryOperationLeavesTheBackupWholeOrNotThere) {
  if (!loopsOverEveryOperationRunHere()) GTEST_SKIP() << kLoopsElsewhere;
  if (GetParam().shape != GameShape::Complete || place().name == withoutLinks().name) {
    GTEST_SKIP() << "the complete installations on both kinds of place stand for the rest";
  }
  const GameFiles game = this->game();
  const ExpectedInstallation expected = expectInstallation(program(), game);
  const std::set<std::string> changed = changedByRun(expected.clean, game);
  const std::vector<TracedOperation> clean = runWholeProgram(program(), game, setupAt(place())).operations;
  const auto making = std::find_if(clean.begin(), clean.end(), [](const TracedOperation& op) {
    return op.op == DiskOp::Create && op.file == "QXBACKUP.JNL";
  });
  ASSERT_NE(making, clean.end());
  const std::uint64_t firstOfMaking = static_cast<std::uint64_t>(making - clean.begin()) + 1;
  auto followsTheBackup = [&](std::uint64_t nth) {
    if (nth >= firstOfMaking || nth > clean.size()) return true;
    const std::string& file = clean[nth - 1].file;
    return file.starts_with(":") || file.starts_with("QXBACKUP");
  };
  // Once with each error, and for good: from that operation on the disk takes none, the undo's own
  // among them.
  for (const auto& [error, persistent] : {std::pair{5, false}, std::pair{101, false}, std::pair{5, true}}) {
    std::uint64_t unchanged = 0;
    for (std::uint64_t nth = 1;; ++nth) {
      if (!followsTheBackup(nth)) continue;
      DiskSetup setup = setupAt(place());
      setup.fault = {.nth = nth, .error = error, .persistent = persistent};
      const RunOutcome run = runWholeProgram(program(), game, setup);
      SCOPED_TRACE(program().name + " failing operation #" + std::to_string(nth) + " with error " +
                   std::to_string(error) + (persistent ? " and every one after it" : ""));
      for (const std::string& fault : lostOrCorrupted(expected, gamePart(run.files, place()))) ADD_FAILURE() << fault;
      if (run.status == 0) {
        // Past the last operation, or round a hint that changes no byte: the whole job. The record of
        // the backup's making, when its erasure after the commit is what failed, is left for the next
        // run to take away.
        GameFiles after = gamePart(run.files, place());
        const bool recordLeft = failedErasureOf(run, "QXBACKUP.JNL");
        if (recordLeft) after.erase("QXBACKUP.JNL");
        // So are the old files that the commit kept under their second names until it was over.
        std::erase_if(after, [&](const auto& file) { return file.first.ends_with("~") && failedErasureOf(run, file.first); });
        EXPECT_EQ(differences(expected.clean.files, after), "");
        expectWholeBackup(backupPart(run.files, place()), game, changed, program());
        if (recordLeft) {
          DiskSetup plain = setupAt(place(), false);
          plain.directories = run.directories;
          const RunOutcome again = runWholeProgram(program(), run.files, plain);
          EXPECT_EQ(again.status, 0) << ending(again.text);
          EXPECT_EQ(again.files.count("QXBACKUP.JNL"), 0u) << "the next run leaves the record";
          expectWholeBackup(backupPart(again.files, place()), game, changed, program());
        }
        if (!run.struck) break;
        continue;
      }
      if (holdsRecord(run.files)) {
        DiskSetup plain = setupAt(place(), false);
        plain.directories = run.directories;
        const RunOutcome again = runWholeProgram(program(), run.files, plain);
        EXPECT_EQ(again.status, 0) << ending(again.text);
        // A commit that was being taken back is taken back to the end, its backup with it.
        if (hasText(again.text, "were taken back: the game is as it was before that run.\n")) {
          expectNoBackupFile(backupPart(again.files, place()));
        } else {
          expectWholeBackup(backupPart(again.files, place()), game, changed, program());
        }
        continue;
      }
      ++unchanged;
      EXPECT_TRUE(run.text.ends_with(kNothingChanged) || hasText(run.text, "Runtime error ")) << ending(run.text);
      if (persistent) {
        // A disk that takes nothing more keeps what the run made beside the game: the next run, on a
        // disk that works again, takes it away and is the clean run.
        GameFiles left = withoutTemporaries(gamePart(run.files, place()));
        left.erase("QXBACKUP.JNL");
        EXPECT_EQ(differences(withoutTemporaries(game), left), "");
        DiskSetup plain = setupAt(place(), false);
        plain.directories = run.directories;
        const RunOutcome again = runWholeProgram(program(), run.files, plain);
        EXPECT_EQ(again.status, 0) << ending(again.text);
        EXPECT_EQ(differences(expected.clean.files, gamePart(again.files, place())), "");
        EXPECT_EQ(differences({}, backupPart(again.files, place())), "");
        continue;
      }
      EXPECT_EQ(differences(game, run.files), "");
      if (place().tree == "BAK") {
        EXPECT_FALSE(directoryThere(run, place())) << ending(run.text);
      }
      EXPECT_EQ(run.openHandles, 0u);
    }
    EXPECT_GT(unchanged, 0u);
  }
}

// Each change of a run with a backup (its directories, its record, its staged files and their
// moves, and the commit's own renames, erasures and links) takes place with the sync of its
// directory failing after it, once and for good. A change the disk did not make durable is never
// taken for done: the run says nothing was changed, or leaves its commit recorded, or has every
// change in place and says so; only an erasure of what the run no longer needs may go unmentioned.
// The run after, on a disk that works, leaves the clean run's game, and the backup is whole exactly
// when the commit is.
TEST_P(BackupRunTest, AChangeTheDiskDidNotMakeDurableIsNeverTakenForDone) {
  if (!loopsOverEveryOperationRunHere()) GTEST_SKIP() << kLoopsElsewhere;
  if (GetParam().shape != GameShape::Complete) {
    GTEST_SKIP() << "the complete installations on every kind of place stand for the rest";
  }
  const GameFiles game = this->game();
  const ExpectedInstallation expected = expectInstallation(program(), game);
  const std::set<std::string> changed = changedByRun(expected.clean, game);
  for (const bool persistent : {false, true}) {
    std::uint64_t told = 0;
    for (std::uint64_t nth = 1;; ++nth) {
      DiskSetup setup = setupAt(place());
      setup.fault = {.nth = nth, .persistent = persistent, .notDurable = true};
      const RunOutcome run = runWholeProgram(program(), game, setup);
      if (!run.struck) {
        EXPECT_EQ(run.status, 0) << ending(run.text);
        break;
      }
      SCOPED_TRACE(program().name + ", the sync of the directory failing after its change #" + std::to_string(nth) +
                   (persistent ? " and every one after it" : ""));
      for (const std::string& fault : lostOrCorrupted(expected, gamePart(run.files, place()))) ADD_FAILURE() << fault;
      if (run.status == 0) {
        // Only an erasure the run no longer needed: an old file's second name or the record of the
        // backup's making, a leftover for the next run.
        GameFiles after = gamePart(run.files, place());
        std::erase_if(after, [](const auto& file) { return file.first.ends_with("~") || file.first == "QXBACKUP.JNL"; });
        EXPECT_EQ(differences(expected.clean.files, after), "");
        expectWholeBackup(backupPart(run.files, place()), game, changed, program());
        continue;
      }
      ++told;
      EXPECT_FALSE(hasText(run.text, "DONE!")) << ending(run.text);
      const bool inPlace = hasText(run.text, "QXCOMMIT.JNL went, but the disk did not make that durable");
      if (!inPlace && !holdsRecord(run.files)) {
        EXPECT_TRUE(run.text.ends_with(kNothingChanged)) << ending(run.text);
        EXPECT_EQ(differences(withoutTemporaries(game), withoutTemporaries(gamePart(run.files, place()))), "");
        // DIR is as it was: not there, not even a staged file or a directory the run made in it.
        EXPECT_EQ(differences({}, backupPart(run.files, place())), "");
        EXPECT_FALSE(directoryThere(run, place())) << ending(run.text);
      }
      DiskSetup plain = setupAt(place(), false);
      plain.directories = run.directories;
      const RunOutcome again = runWholeProgram(program(), run.files, plain);
      EXPECT_EQ(again.status, 0) << ending(again.text);
      EXPECT_EQ(differences(expected.clean.files, gamePart(again.files, place())), "");
      if (inPlace || hasText(again.text, "The changes of an interrupted run were put in place first.\n")) {
        expectWholeBackup(backupPart(again.files, place()), game, changed, program());
      } else {
        expectNoBackupFile(backupPart(again.files, place()));
      }
    }
    EXPECT_GT(told, 0u);
  }
}

// The disk crashes at each operation of a restore: the game is the converted one, or the restore's
// commit is recorded; a restore run again puts back the game before the conversion, byte for byte,
// and the backup stays as it was.
TEST_P(BackupRunTest, ACrashAtEveryOperationOfARestoreIsFinishedByTheRestoreAgain) {
  if (!loopsOverEveryOperationRunHere()) GTEST_SKIP() << kLoopsElsewhere;
  if (GetParam().shape != GameShape::Complete || place().name == withoutLinks().name) {
    GTEST_SKIP() << "the complete installations on both kinds of place stand for the rest";
  }
  const GameFiles game = this->game();
  const RunOutcome run = runWholeProgram(program(), game, setupAt(place()));
  ASSERT_EQ(run.status, 0) << ending(run.text);
  const GameFiles converted = gamePart(run.files, place());
  std::uint64_t recorded = 0, crashPoints = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    DiskSetup setup = setupAt(place(), false);
    setup.directories = run.directories;
    setup.fault = {.nth = nth, .crash = true};
    const RunOutcome crashed = runWholeProgram(program(), run.files, setup, RunKind::Restore, place().directory);
    if (!crashed.struck) break;
    ++crashPoints;
    SCOPED_TRACE("crashing the restore at its operation #" + std::to_string(nth));
    if (holdsRecord(crashed.durable)) {
      ++recorded;
    } else {
      // Before its record the game is the converted one; once the record is gone, only the old files
      // kept under their second names may be left of the restore's commit, which is over.
      const GameFiles now = withoutTemporaries(gamePart(crashed.durable, place()));
      if (differences(withoutTemporaries(game), now) != "") {
        EXPECT_EQ(differences(converted, now), "");
      }
    }
    DiskSetup again = setupAt(place(), false);
    again.directories = crashed.directories;
    const RunOutcome restored = runWholeProgram(program(), crashed.durable, again, RunKind::Restore, place().directory);
    EXPECT_EQ(restored.status, 0) << ending(restored.text);
    EXPECT_EQ(differences(withoutTemporaries(game), gamePart(restored.files, place())), "");
    EXPECT_EQ(differences(backupPart(run.files, place()), backupPart(restored.files, place())), "");
  }
  std::cout << program().name << ", restore from " << place().name << ": " << crashPoints << " crash points, "
            << recorded << " with its commit recorded\n";
  EXPECT_GT(recorded, 0u);
}

// Each change of a restore (its copies beside the game's files, its record, and its commit's steps)
// takes place with the sync of its directory failing after it, once and for good: the restore never
// says it is done over it, and where it says nothing was changed the game is the converted one as
// before; the restore again, on a disk that works, puts back the game before the conversion, byte
// for byte, and the backup stays as it was.
TEST_P(BackupRunTest, AChangeOfARestoreTheDiskDidNotMakeDurableIsNeverTakenForDone) {
  if (!loopsOverEveryOperationRunHere()) GTEST_SKIP() << kLoopsElsewhere;
  if (GetParam().shape != GameShape::Complete || place().name == withoutLinks().name) {
    GTEST_SKIP() << "the complete installations on both kinds of place stand for the rest";
  }
  const GameFiles game = this->game();
  const RunOutcome run = runWholeProgram(program(), game, setupAt(place()));
  ASSERT_EQ(run.status, 0) << ending(run.text);
  const GameFiles converted = gamePart(run.files, place());
  for (const bool persistent : {false, true}) {
    std::uint64_t told = 0;
    for (std::uint64_t nth = 1;; ++nth) {
      DiskSetup setup = setupAt(place(), false);
      setup.directories = run.directories;
      setup.fault = {.nth = nth, .persistent = persistent, .notDurable = true};
      const RunOutcome failed = runWholeProgram(program(), run.files, setup, RunKind::Restore, place().directory);
      if (!failed.struck) break;
      SCOPED_TRACE("the sync of the directory failing after the restore's change #" + std::to_string(nth) +
                   (persistent ? " and every one after it" : ""));
      EXPECT_EQ(differences(backupPart(run.files, place()), backupPart(failed.files, place())), "");
      if (failed.status == 0) {
        // Only an erasure the restore no longer needed: an old file's second name, a leftover.
        GameFiles now = gamePart(failed.files, place());
        std::erase_if(now, [](const auto& file) { return file.first.ends_with("~"); });
        EXPECT_EQ(differences(withoutTemporaries(game), now), "");
        continue;
      }
      ++told;
      EXPECT_FALSE(hasText(failed.text, "DONE!")) << ending(failed.text);
      if (failed.text.ends_with(kNothingChanged)) {
        EXPECT_EQ(differences(converted, withoutTemporaries(gamePart(failed.files, place()))), "");
      }
      DiskSetup again = setupAt(place(), false);
      again.directories = failed.directories;
      const RunOutcome restored = runWholeProgram(program(), failed.files, again, RunKind::Restore, place().directory);
      // A restore whose every change is in place finds nothing left to put back.
      if (!hasText(failed.text, "QXCOMMIT.JNL went, but the disk did not make that durable")) {
        EXPECT_EQ(restored.status, 0) << ending(restored.text);
      }
      EXPECT_EQ(differences(withoutTemporaries(game), withoutTemporaries(gamePart(restored.files, place()))), "");
      EXPECT_EQ(differences(backupPart(run.files, place()), backupPart(restored.files, place())), "");
    }
    EXPECT_GT(told, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, BackupRunTest, testing::ValuesIn(backupCases()), backupCaseName);

// ---- Refusals ---------------------------------------------------------------------------------

// A backup's list as a run writes it, with what a case changes in it.
std::string listText(const std::string& program, const std::string& from, const std::string& to,
                     const std::vector<std::pair<std::string, std::size_t>>& files) {
  std::string text = "Quorvex maintenance: a backup of the game before a run\r\nprogram\t" + program + "\r\nfrom\t" + from +
                     "\r\nto\t" + to + "\r\n";
  for (const auto& [name, size] : files) text += "file\t" + std::to_string(size) + "\t" + name + "\r\n";
  return text + "end\r\n";
}

Bytes bytesOfText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A file in the backup BAK as the operator is shown it: by a path of the host's form.
std::string shownInBackup(std::string name) {
#ifdef _WIN32
  return "BAK\\" + name;
#else
  std::replace(name.begin(), name.end(), '\\', '/');
  return "BAK/" + name;
#endif
}

struct Refusal {
  std::string name;
  RunKind kind;  // a run with a backup, or a restore; each is checked too
  std::string directory;
  // What the disk holds beside the game: files (below the game directory) and directories.
  std::function<void(GameFiles&, DiskSetup&, const GameFiles& game)> arrange;
  std::string reason;  // the check's "... cannot go ahead: <reason>."
};

// Each refusal changes nothing, and the run and its check agree on why.
TEST(BackupRefusalTest, WhatTheBackupOrTheRestoreCannotUseIsRefusedWithNothingChanged) {
  const ProgramUnderTest& program = theConverter();
  const GameFiles game = smallGame(program);
  const std::size_t users = game.at("DATA\\USERS.DAT").size();
  const std::vector<Refusal> refusals = {
      {"a directory that is not empty", RunKind::Run, "BAK",
       [](GameFiles& files, DiskSetup&, const GameFiles&) { files["BAK\\NOTES.TXT"] = bytesOfText("mine"); },
       "BAK is not empty"},
      {"a directory that cannot be made", RunKind::Run, "NOWHERE/BAK", [](GameFiles&, DiskSetup&, const GameFiles&) {},
       "NOWHERE/BAK cannot be made"},
      {"a file of that name", RunKind::Run, "BAK",
       [](GameFiles& files, DiskSetup&, const GameFiles&) { files["BAK"] = bytesOfText("a file"); },
       "BAK is not a directory"},
      {"a disk without room for the copies", RunKind::Run, "/mnt/old",
       [](GameFiles&, DiskSetup& setup, const GameFiles&) {
         setup.fileSystems = {{"MNT", {.freeBytes = 40 * 1024, .hardLinks = true}}};
       },
       "the disk of /mnt/old has too little room for the backup"},
      {"a restore from a directory that is not there", RunKind::Restore, "BAK",
       [](GameFiles&, DiskSetup&, const GameFiles&) {}, "BAK is not there"},
      {"a restore from a directory that holds no backup", RunKind::Restore, "BAK",
       [](GameFiles&, DiskSetup& setup, const GameFiles&) { setup.directories = {"BAK"}; }, "BAK holds no backup"},
      {"a restore of the other program's backup", RunKind::Restore, "BAK",
       [users](GameFiles& files, DiskSetup&, const GameFiles& game) {
         files["BAK\\QXBACKUP.TXT"] = bytesOfText(listText("Upgrader", "0.19", "0.20", {{"DATA\\USERS.DAT", users}}));
         files["BAK\\DATA\\USERS.DAT"] = game.at("DATA\\USERS.DAT");
       },
       "BAK holds a backup of another program"},
      {"a restore whose list names a file outside the game", RunKind::Restore, "BAK",
       [](GameFiles& files, DiskSetup&, const GameFiles&) {
         files["BAK\\QXBACKUP.TXT"] = bytesOfText(listText("Converter", "0.17", "0.18", {{"..\\..\\ETC\\X", 1}}));
       },
       "BAK holds no backup of these programs"},
      {"a restore whose file is not as listed", RunKind::Restore, "BAK",
       [users](GameFiles& files, DiskSetup&, const GameFiles& game) {
         files["BAK\\QXBACKUP.TXT"] = bytesOfText(listText("Converter", "0.17", "0.18", {{"DATA\\USERS.DAT", users + 1}}));
         files["BAK\\DATA\\USERS.DAT"] = game.at("DATA\\USERS.DAT");
       },
       shownInBackup("DATA\\USERS.DAT") + " is not as the backup made it"},
      {"a restore whose file is missing", RunKind::Restore, "BAK",
       [users](GameFiles& files, DiskSetup&, const GameFiles&) {
         files["BAK\\QXBACKUP.TXT"] = bytesOfText(listText("Converter", "0.17", "0.18", {{"DATA\\USERS.DAT", users}}));
       },
       shownInBackup("DATA\\USERS.DAT") + " is missing"},
      {"a restore whose list is cut short", RunKind::Restore, "BAK",
       [users](GameFiles& files, DiskSetup&, const GameFiles& game) {
         std::string text = listText("Converter", "0.17", "0.18", {{"DATA\\USERS.DAT", users}});
         text.resize(text.size() - 5);
         files["BAK\\QXBACKUP.TXT"] = bytesOfText(text);
         files["BAK\\DATA\\USERS.DAT"] = game.at("DATA\\USERS.DAT");
       },
       "BAK holds no backup of these programs"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    GameFiles files = game;
    DiskSetup setup;
    refusal.arrange(files, setup, game);
    const bool restore = refusal.kind == RunKind::Restore;
    if (!restore) setup.settings.backupDirectory = refusal.directory;
    const RunOutcome check = runWholeProgram(program, files, setup, restore ? RunKind::CheckRestore : RunKind::Check,
                                             refusal.directory);
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(check.text.ends_with(std::string(restore ? "The restore" : "The run") + " cannot go ahead: " +
                                     refusal.reason + ".\n"))
        << ending(check.text);
    const RunOutcome run = runWholeProgram(program, files, setup, refusal.kind, refusal.directory);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.text.ends_with(kNothingChanged)) << ending(run.text);
    EXPECT_EQ(differences(files, run.files), "");
    EXPECT_EQ(run.directories, check.directories) << "a directory made or removed";
  }
}

// The check tells which way the backup goes and whether there is room for it, and the run goes
// that way.
TEST(BackupCheckTest, TheCheckTellsLinksOrCopiesAndTheRoomAndTheRunAgrees) {
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    for (const Place* place : {&oneFileSystem(), &anotherFileSystem(), &withoutLinks()}) {
      SCOPED_TRACE(program->name + ", " + place->name);
      const GameFiles game = smallGame(*program);
      const RunOutcome check = runWholeProgram(*program, game, setupAt(*place), RunKind::Check);
      EXPECT_EQ(check.status, 0);
      EXPECT_TRUE(hasText(check.text, place->directory + " is not there: the run makes it for the backup.\n"))
          << check.text;
      EXPECT_TRUE(hasText(check.text, place->links ? ": by links to the old files, with no byte copied.\n"
                                                   : ": as copies, made before the commit, since it cannot link them "
                                                     "there.\n"))
          << check.text;
      if (place->fileSystems.empty()) {
        EXPECT_TRUE(hasText(check.text, place->links ? "at its fullest.\n"
                                                     : "at its fullest.\nThat is every new file beside its old one, and "
                                                       "the backup's copies.\n"))
            << check.text;
      } else {
        EXPECT_TRUE(hasText(check.text, "The disk of " + place->directory + " has ")) << check.text;
        EXPECT_TRUE(hasText(check.text, " for the backup.\n")) << check.text;
      }
      EXPECT_TRUE(check.text.ends_with("The run can go ahead.\n"));
      EXPECT_FALSE(directoryThere(check, *place)) << "the check made the directory";
      const RunOutcome run = runWholeProgram(*program, game, setupAt(*place));
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.copiedBytes == 0, place->links);
    }
    // Nothing to convert: nothing to keep, and the directory is not made.
    const GameFiles game = smallGame(*program);
    const RunOutcome first = runWholeProgram(*program, game);
    const RunOutcome check = runWholeProgram(*program, first.files, setupAt(oneFileSystem()), RunKind::Check);
    EXPECT_TRUE(hasText(check.text, "BAK: the run has nothing to change, so it keeps no backup there.\n"))
        << check.text;
    const RunOutcome second = runWholeProgram(*program, first.files, setupAt(oneFileSystem()));
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(hasText(second.text, "BAK holds no backup: the run changed nothing.\n")) << ending(second.text);
    EXPECT_FALSE(directoryThere(second, oneFileSystem()));
    // The same over a game whose run made its backup in BAK: the line names the backup BAK holds,
    // and leaves it as it is.
    const RunOutcome backedUp = runWholeProgram(*program, game, setupAt(oneFileSystem()));
    ASSERT_EQ(backedUp.status, 0) << ending(backedUp.text);
    DiskSetup over = setupAt(oneFileSystem());
    over.directories = backedUp.directories;
    const RunOutcome rerun = runWholeProgram(*program, backedUp.files, over);
    EXPECT_EQ(rerun.status, 0);
    EXPECT_TRUE(hasText(rerun.text, "BAK holds the backup of an earlier run; this run changed nothing.\n"))
        << ending(rerun.text);
    EXPECT_EQ(differences(backedUp.files, rerun.files), "");
  }
}

}  // namespace
}  // namespace quorvex::reliability
