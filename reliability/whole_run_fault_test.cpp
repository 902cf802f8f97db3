// Whole runs of both programs on the test disk, failing each file operation in turn with each kind
// of error, and crashing the disk at each operation in turn. A run changes the game completely or not
// at all: until its commit record is on the disk every file of the game is exactly as it was, and a
// run cut short after it leaves the record, which the next run finishes. A run that met a failure
// says so: it never ends in success unless it got round the failure completely.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "records/game_files.h"
#include "reliability/data_files_under_test.h"
#include "reliability/whole_run.h"

namespace quorvex::reliability {
namespace {

constexpr std::string_view kFailureVerdict = "Something went wrong! Replace your backup and repeat the process.\n";
constexpr std::string_view kSuccessVerdict = "DONE!";
constexpr std::string_view kNothingChanged = "\nNothing was changed.\n*Press a key*\n";
constexpr std::string_view kRecordStays = "QXCOMMIT.JNL stays: ";
constexpr std::string_view kCommitFinished = "The changes of an interrupted run were put in place first.\n";
constexpr std::string_view kCommitTakenBack = "were taken back: the game is as it was before that run.\n";
const std::string kCommitRecord = "QXCOMMIT.JNL";
constexpr std::string_view kRecordGoneNotDurable = "QXCOMMIT.JNL went, but the disk did not make that durable";

bool hasText(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The end of a run's screen, where its verdict stands, for the messages of a failed check.
std::string ending(const std::string& text) { return text.size() > 400 ? "..." + text.substr(text.size() - 400) : text; }

// A run that met a failure ends in the failure verdict with status 1, or stops before it changes
// anything ("Nothing was changed.", status 1), or ends in a fatal stop that names its error, or could
// not finish an earlier run's commit and says so; it never shows the success verdict.
void expectFailureTold(const RunOutcome& run) {
  EXPECT_FALSE(hasText(run.text, kSuccessVerdict)) << ending(run.text);
  if (run.status == 1) {
    EXPECT_TRUE(hasText(run.text, kFailureVerdict) || run.text.ends_with(kNothingChanged) ||
                hasText(run.text, kRecordStays))
        << ending(run.text);
    EXPECT_TRUE(run.text.ends_with("*Press a key*\n")) << ending(run.text);
    EXPECT_EQ(run.openHandles, 0u);
  } else {
    EXPECT_TRUE(hasText(run.text, "Runtime error " + std::to_string(run.status) + " at ")) << ending(run.text);
    EXPECT_TRUE(run.status == 2 || run.status == 3 || run.status == 5 || run.status == 100 || run.status == 101 ||
                run.status == 103)
        << "status " << run.status;
  }
}

// A run that met a failure leaves no temporary file of its own behind: any there afterwards is one
// that an earlier run left, exactly as it was.
void expectNoTemporaryFileMade(const GameFiles& before, const GameFiles& after) {
  for (const auto& [name, bytes] : after) {
    if (!isTemporaryFile(name)) continue;
    auto old = before.find(name);
    EXPECT_TRUE(old != before.end() && old->second == bytes) << name << " left behind";
  }
}

GameFiles withoutTemporaryFiles(GameFiles files) {
  std::erase_if(files, [](const auto& file) { return isTemporaryFile(file.first); });
  return files;
}

// The operation (from 1) that puts the commit record in place, after which the run's commit begins;
// zero for none.
std::uint64_t commitRecordPlaced(const std::vector<TracedOperation>& operations) {
  for (std::uint64_t k = 0; k < operations.size(); ++k) {
    if (operations[k].op == DiskOp::Rename && operations[k].file == "QXCOMMIT.TMP to " + kCommitRecord) return k + 1;
  }
  return 0;
}

bool holdsRecord(const GameFiles& files) { return files.count(kCommitRecord) != 0; }

// What follows a run that met a failure or a crash and left `after`, once the program runs again with
// nothing in its way. Without a commit record nothing of the game has changed and the run again is
// exactly the clean run, screen and all, which erases whatever temporary file is there: after a
// failure, one an earlier run left, as it was, since the run erased its own; after a crash, anything.
// With a record, the run again finishes the commit, says so, and leaves what the clean run leaves.
enum class Stop { Failure, Crash };

void expectRunAgainFinishes(const ProgramUnderTest& program, const GameFiles& game, const RunOutcome& clean,
                            const GameFiles& after, const RunSettings& settings, Stop stop = Stop::Failure) {
  const RunOutcome again = runWholeProgram(program, after, DiskSetup{.settings = settings});
  if (holdsRecord(after)) {
    EXPECT_TRUE(hasText(again.text, kCommitFinished) || hasText(again.text, kCommitTakenBack)) << ending(again.text);
    EXPECT_EQ(again.status, 0) << ending(again.text);
  } else if (stop == Stop::Crash && differences(withoutTemporaryFiles(clean.files), withoutTemporaryFiles(after)) == "") {
    // Cut short once its record was gone: the commit is over, and the old files it kept until then
    // under their second names are the run again's to erase, over a game it finds finished.
    EXPECT_EQ(again.status, 0) << ending(again.text);
  } else {
    EXPECT_EQ(differences(withoutTemporaryFiles(game), withoutTemporaryFiles(after)), "");
    if (stop == Stop::Failure) expectNoTemporaryFileMade(game, after);
    EXPECT_EQ(again.status, clean.status) << ending(again.text);
    EXPECT_EQ(textDifference(clean.text, again.text), "");
  }
  EXPECT_EQ(differences(clean.files, again.files), "");
}

GameFiles withoutSecondNames(GameFiles files) {
  std::erase_if(files, [](const auto& file) { return file.first.ends_with("~"); });
  return files;
}

GameFiles without(GameFiles game, const std::string& name) {
  game.erase(name);
  return game;
}

// The loops run in the programs' own form of the pass (a partner thread beside the run's) and,
// apart, in the form without one, whose disk operations come in another order.
const RunSettings kOneThread{false, kRecordsPerChunk};

std::string formName(const RunSettings& settings) {
  return std::string(settings.partnerThread ? "" : "_one_thread") + (settings.answersFile.empty() ? "" : "_answers");
}

// The loops run once more with the answers given beforehand: the file is read once, before the
// confirmation, through the same disk, and every question it leaves out takes its default.
RunSettings withAnswers() {
  RunSettings settings;
  settings.answersFile = "ANSWERS.TXT";
  settings.defaults = true;
  return settings;
}

// The installation of a loop, with the answers file where the run takes one.
GameFiles loopGame(const ProgramUnderTest& program, GameShape shape, const RunSettings& settings) {
  GameFiles game = smallGame(program, shape);
  if (!settings.answersFile.empty()) {
    const std::string text = program.name == "converter" ? "# the answers\r\n150=7\r\n12=Harbour\r\n149=N\r\n"
                                                         : "195=12\n";
    game[settings.answersFile] = Bytes(text.begin(), text.end());
  }
  return game;
}

struct LoopCase {
  const ProgramUnderTest* program;
  GameShape shape;
  int error;
  RunSettings settings{};
};

void PrintTo(const LoopCase& c, std::ostream* out) {
  *out << c.program->name << " on a " << shapeName(c.shape) << " installation, error " << c.error << ", "
       << (c.settings.partnerThread ? "a partner thread" : "no partner thread");
}

std::string caseName(const testing::TestParamInfo<LoopCase>& info) {
  return info.param.program->name + "_" + shapeName(info.param.shape) + "_error" + std::to_string(info.param.error) +
         formName(info.param.settings);
}

const GameShape kShapes[] = {GameShape::Complete, GameShape::Ragged, GameShape::Sparse};

std::vector<LoopCase> loopCases() {
  std::vector<LoopCase> cases;
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    for (GameShape shape : kShapes) {
      for (int error : {2, 5, 100, 101}) cases.push_back({program, shape, error});
    }
  }
  return cases;
}

std::vector<LoopCase> oneThreadLoopCases() {
  std::vector<LoopCase> cases;
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    for (int error : {2, 101}) cases.push_back({program, GameShape::Complete, error, kOneThread});
  }
  return cases;
}

std::vector<LoopCase> answersLoopCases() {
  std::vector<LoopCase> cases;
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    for (int error : {5, 100}) cases.push_back({program, GameShape::Complete, error, withAnswers()});
  }
  return cases;
}

class WholeRunFaultLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(WholeRunFaultLoop, EveryFileStaysWholeAndEveryFailureEndsTheRunInFailure) {
  const ProgramUnderTest& program = *GetParam().program;
  const int error = GetParam().error;
  const RunSettings& settings = GetParam().settings;
  const GameFiles game = loopGame(program, GetParam().shape, settings);
  const ExpectedInstallation expected = expectInstallation(program, game, settings);
  ASSERT_EQ(expected.clean.status, 0) << expected.clean.text;
  ASSERT_TRUE(hasText(expected.clean.text, kSuccessVerdict));

  const std::uint64_t commitBegins = commitRecordPlaced(expected.clean.operations);
  ASSERT_NE(commitBegins, 0u);
  std::uint64_t faultPoints = 0;
  std::size_t filesLost = 0, unchanged = 0, recorded = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    const RunOutcome run =
        runWholeProgram(program, game, DiskSetup{.fault = {.nth = nth, .error = error}, .settings = settings});
    if (!run.struck) {
      // Past the last operation: the run is the clean one.
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(differences(expected.clean.files, run.files), "");
      break;
    }
    ++faultPoints;
    SCOPED_TRACE(program.name + " failing " + describe(expected.clean.operations, nth) + " with error " +
                 std::to_string(error));
    const auto faults = lostOrCorrupted(expected, run.files);
    filesLost += faults.size();
    for (const std::string& fault : faults) ADD_FAILURE() << fault;

    if (error == 2 && isExistenceTest(expected.clean.operations, nth) && nth > commitBegins) {
      // A stale file the commit no longer finds is one someone else deleted: the run is the clean
      // one, but for that file, which the fault only hid.
      const std::string& name = expected.clean.operations[nth - 1].file;
      EXPECT_EQ(run.status, 0) << ending(run.text);
      EXPECT_EQ(textDifference(expected.clean.text, run.text), "");
      GameFiles cleanWithIt = expected.clean.files;
      cleanWithIt[name] = game.at(name);
      EXPECT_EQ(differences(cleanWithIt, run.files), "");
      continue;
    }
    if (error == 2 && isExistenceTest(expected.clean.operations, nth)) {
      // A file that an existence test does not find is one the run does not have: the run goes
      // exactly as it goes without it.
      const std::string& name = expected.clean.operations[nth - 1].file;
      const RunOutcome absent = runWholeProgram(program, without(game, name), DiskSetup{.settings = settings});
      EXPECT_EQ(run.status, absent.status);
      EXPECT_EQ(textDifference(absent.text, run.text), "");
      EXPECT_EQ(differences(without(absent.files, name), without(run.files, name)), "");
      continue;
    }
    if (run.status == 0) {
      // The run got round the failure (a hint that the disk may drop a file's cache, which changes
      // no byte, or the erasure of an old file the commit no longer needs, which the next run
      // erases): success is shown only over what the clean run makes of the installation.
      EXPECT_EQ(differences(expected.clean.files, withoutSecondNames(run.files)), "");
      continue;
    }
    expectFailureTold(run);
    ++(holdsRecord(run.files) ? recorded : unchanged);
    expectRunAgainFinishes(program, game, expected.clean, run.files, settings);
  }
  std::cout << program.name << ", " << shapeName(GetParam().shape) << ", error " << error << ": " << faultPoints
            << " fault points, " << filesLost << " files lost or corrupted, " << unchanged
            << " failed runs that changed nothing, " << recorded << " that left the commit to the next run\n";
  EXPECT_EQ(faultPoints, expected.clean.operations.size());
  EXPECT_GT(unchanged, 0u);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, WholeRunFaultLoop, testing::ValuesIn(loopCases()), caseName);
INSTANTIATE_TEST_SUITE_P(OneThread, WholeRunFaultLoop, testing::ValuesIn(oneThreadLoopCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Answers, WholeRunFaultLoop, testing::ValuesIn(answersLoopCases()), caseName);

struct ShapeCase {
  const ProgramUnderTest* program;
  GameShape shape;
  RunSettings settings{};
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
  *out << c.program->name << " on a " << shapeName(c.shape) << " installation, "
       << (c.settings.partnerThread ? "a partner thread" : "no partner thread");
}

std::string shapeCaseName(const testing::TestParamInfo<ShapeCase>& info) {
  return info.param.program->name + "_" + shapeName(info.param.shape) + formName(info.param.settings);
}

std::vector<ShapeCase> shapeCases() {
  std::vector<ShapeCase> cases;
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    for (GameShape shape : kShapes) cases.push_back({program, shape});
  }
  return cases;
}

class ProgramTest : public testing::TestWithParam<ShapeCase> {};

// The disk crashes at each operation in turn; what it keeps is the game exactly as it was (stale
// files and all) until the commit record is durable, and the record with it after. The program is
// then run again, with the same answers on the same day, over what survived: without a record it
// is the clean run, with one it finishes the commit, and either way the installation is exactly what
// one uninterrupted run makes of it. For the first crash that leaves the record, the run that
// finishes it is crashed at each of its own operations in turn, and a third run finishes it still.
TEST_P(ProgramTest, CrashAtEveryOperationKeepsEveryFileWholeAndARunAgainFinishesTheJob) {
  const ProgramUnderTest& program = *GetParam().program;
  const RunSettings& settings = GetParam().settings;
  const GameFiles game = loopGame(program, GetParam().shape, settings);
  const ExpectedInstallation expected = expectInstallation(program, game, settings);

  std::uint64_t crashPoints = 0;
  std::size_t filesLost = 0, unchanged = 0, recorded = 0, finishingCrashes = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    const RunOutcome run =
        runWholeProgram(program, game, DiskSetup{.fault = {.nth = nth, .crash = true}, .settings = settings});
    if (!run.struck) {
      EXPECT_FALSE(run.crashed);
      EXPECT_EQ(differences(expected.clean.durable, run.durable), "");
      break;
    }
    ++crashPoints;
    SCOPED_TRACE(program.name + " crashing at " + describe(expected.clean.operations, nth));
    EXPECT_TRUE(run.crashed);
    const auto faults = lostOrCorrupted(expected, run.durable);
    filesLost += faults.size();
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    ++(holdsRecord(run.durable) ? recorded : unchanged);
    expectRunAgainFinishes(program, game, expected.clean, run.durable, settings, Stop::Crash);

    if (recorded != 1 || !holdsRecord(run.durable)) continue;
    for (std::uint64_t again = 1;; ++again) {
      const RunOutcome finishing = runWholeProgram(
          program, run.durable, DiskSetup{.fault = {.nth = again, .crash = true}, .settings = settings});
      if (!finishing.struck) break;
      ++finishingCrashes;
      SCOPED_TRACE("and crashing the run that finishes it at its operation #" + std::to_string(again));
      const RunOutcome third = runWholeProgram(program, finishing.durable, DiskSetup{.settings = settings});
      EXPECT_EQ(third.status, 0) << ending(third.text);
      EXPECT_EQ(differences(expected.clean.files, third.files), "");
    }
  }
  std::cout << program.name << ", " << shapeName(GetParam().shape) << ": " << crashPoints << " crash points, "
            << filesLost << " files lost or corrupted, " << unchanged << " with the game as it was, " << recorded
            << " with the commit recorded; " << finishingCrashes << " crashes of a run that finishes a commit\n";
  EXPECT_EQ(crashPoints, expected.clean.operations.size());
  EXPECT_GT(recorded, 0u);
  EXPECT_GT(finishingCrashes, 0u);
}

// The clean run itself leaves everything durable: a power cut right after it loses nothing.
TEST_P(ProgramTest, ACleanRunLeavesEveryFileDurable) {
  const ProgramUnderTest& program = *GetParam().program;
  const ExpectedInstallation expected =
      expectInstallation(program, loopGame(program, GetParam().shape, GetParam().settings), GetParam().settings);
  for (const auto& [name, bytes] : expected.clean.files) {
    if (isTemporaryFile(name) || name == kCommitRecord) ADD_FAILURE() << name << " left behind";
    EXPECT_TRUE(expected.clean.durable.at(name) == bytes) << name << " is not durable";
  }
}

// Temporary files that an interrupted run left behind (longer than what replaces them) change
// nothing: the run shows the same screen and leaves the same data files and QUORVEX.CFG as it
// does without them.
TEST_P(ProgramTest, LeftoversOfAnInterruptedRunChangeNothing) {
  const ProgramUnderTest& program = *GetParam().program;
  const GameFiles game = loopGame(program, GetParam().shape, GetParam().settings);
  GameFiles withLeftovers = game;
  for (const char* name : {"DATA\\USERS.TMP", "DATA\\NPCS.TMP", "DATA\\KING.TMP", "DATA\\WANTED.TMP", "TEMP.CFG",
                           "TEMP.VER", "QXCOMMIT.TMP"}) {
    withLeftovers[name] = Bytes(20000, 0xEE);
  }
  const RunOutcome clean = runWholeProgram(program, game, DiskSetup{.settings = GetParam().settings});
  const RunOutcome run = runWholeProgram(program, withLeftovers, DiskSetup{.settings = GetParam().settings});
  EXPECT_EQ(run.status, clean.status);
  EXPECT_EQ(textDifference(clean.text, run.text), "");
  EXPECT_EQ(differences(withoutTemporaryFiles(clean.files), withoutTemporaryFiles(run.files)), "");
  // Those of its own files the run erases; another program's (the upgrader has no King file) it leaves.
  for (const char* name : {"DATA\\USERS.TMP", "DATA\\NPCS.TMP", "TEMP.CFG", "TEMP.VER", "QXCOMMIT.TMP"}) {
    EXPECT_EQ(run.files.count(name), 0u) << name;
  }
}

// A rename the commit is refused (the disk full, the directory locked) is told where it happens,
// naming its file, and every step before it is taken back: the game is byte for byte as before the
// run, with nothing of the run left beside it, and the run again, once that is put right, is the
// clean run. The refusal may last (a file made immutable): the undo takes other names.
TEST_P(ProgramTest, ARefusedRenameAtTheCommitTakesBackEveryStepBeforeIt) {
  const ProgramUnderTest& program = *GetParam().program;
  const GameFiles game = loopGame(program, GetParam().shape, GetParam().settings);
  const RunSettings& settings = GetParam().settings;
  const RunOutcome clean = runWholeProgram(program, game, DiskSetup{.settings = settings});
  for (const std::string& file : {std::string(kNpcsFile.data), std::string(kConfigFile), std::string("QUORVEX.VER")}) {
    for (const bool persistent : {false, true}) {
      SCOPED_TRACE(file + (persistent ? ", refused for good" : ", refused once"));
      const RunOutcome failed = runWholeProgram(
          program, game,
          DiskSetup{.fault = {.nth = 1, .error = 5, .op = DiskOp::Rename, .file = file, .persistent = persistent},
                    .settings = settings});
      if (!failed.struck) continue;  // this installation has no such file to replace
      EXPECT_EQ(failed.status, 1);
      const std::string temporary = file == "QUORVEX.CFG" ? "TEMP.CFG" : file == "QUORVEX.VER" ? "TEMP.VER" : "DATA\\NPCS.TMP";
      EXPECT_TRUE(hasText(failed.text, "Unable to RENAME \"" + temporary + "\" to \"" + file + "\"\n")) << ending(failed.text);
      EXPECT_TRUE(failed.text.ends_with(kNothingChanged)) << ending(failed.text);
      EXPECT_EQ(differences(withoutTemporaryFiles(game), failed.files), "");
      EXPECT_EQ(failed.openHandles, 0u);
      expectRunAgainFinishes(program, game, clean, failed.files, settings);
    }
  }
}

// The commit's own steps (its links, renames and deletions, and the moves of a file aside where the
// disk takes no links) each fail in turn: once, for good (a file made immutable, a directory locked),
// and with the disk taking no operation at all from there on, the undo's among them; and each takes
// place with the sync of its directory failing after it, once and for good, the undo's among them.
// After each, the game is byte for byte as before the run, or the record stays for the next run, or
// (the record's own erasure not made durable) every change is in place and the run says so; the
// run after, on a disk that works again, finishes or takes back the commit and leaves what the clean
// run leaves.
TEST_P(ProgramTest, EveryStepOfTheCommitFailingOnceOrForGoodLeavesTheGameWholeOrRecorded) {
  const ProgramUnderTest& program = *GetParam().program;
  const RunSettings& settings = GetParam().settings;
  const GameFiles game = loopGame(program, GetParam().shape, settings);
  for (const bool hardLinks : {true, false}) {
    SCOPED_TRACE(hardLinks ? "a disk with links" : "a disk without links");
    DiskSetup healthy{.settings = settings, .hardLinks = hardLinks};
    const ExpectedInstallation expected = expectInstallation(program, game, settings);
    const RunOutcome clean = runWholeProgram(program, game, healthy);
    ASSERT_EQ(clean.status, 0) << ending(clean.text);
    ASSERT_EQ(differences(expected.clean.files, clean.files), "");
    // The first operation of the commit: the look at how its first old file gets its second name.
    std::uint64_t commitStarts = 0;
    for (std::uint64_t k = 0; k < clean.operations.size() && commitStarts == 0; ++k) {
      if (clean.operations[k].file.ends_with("~")) commitStarts = k + 1;
    }
    ASSERT_NE(commitStarts, 0u);
    struct Failing {
      std::optional<DiskOp> op;
      bool persistent;
      bool notDurable = false;  // the operation takes place, and the sync of its directory fails
    };
    std::size_t undone = 0, recorded = 0, notDurable = 0, inPlace = 0;
    for (const Failing failing :
         {Failing{DiskOp::Rename, false}, Failing{DiskOp::Rename, true}, Failing{DiskOp::RenameAsIs, false},
          Failing{DiskOp::RenameAsIs, true}, Failing{DiskOp::Erase, false}, Failing{DiskOp::Erase, true},
          Failing{DiskOp::Duplicate, false}, Failing{DiskOp::Duplicate, true}, Failing{std::nullopt, true},
          Failing{DiskOp::Rename, false, true}, Failing{DiskOp::Rename, true, true},
          Failing{DiskOp::RenameAsIs, false, true}, Failing{DiskOp::RenameAsIs, true, true},
          Failing{DiskOp::Erase, false, true}, Failing{DiskOp::Erase, true, true},
          Failing{DiskOp::Duplicate, false, true}, Failing{DiskOp::Duplicate, true, true},
          Failing{std::nullopt, false, true}, Failing{std::nullopt, true, true}}) {
      // A sync that fails counts the operations that change a directory's entries alone, from the
      // run's first.
      for (std::uint64_t nth = failing.op || failing.notDurable ? 1 : commitStarts;; ++nth) {
        DiskSetup setup = healthy;
        setup.fault = {.nth = nth,
                       .error = 5,
                       .op = failing.op,
                       .persistent = failing.persistent,
                       .notDurable = failing.notDurable};
        const RunOutcome run = runWholeProgram(program, game, setup);
        if (!run.struck) break;
        SCOPED_TRACE((failing.op ? std::string(diskOpName(*failing.op)) : std::string("every operation")) +
                     (failing.notDurable ? ", its directory not made durable," : "") +
                     (failing.persistent ? " failing for good from its #" : " failing once at its #") +
                     std::to_string(nth));
        if (failing.notDurable) ++notDurable;
        for (const std::string& fault : lostOrCorrupted(expected, run.files)) ADD_FAILURE() << fault;
        if (run.status == 0) {
          // Round a failure that changes no byte of the game: an old file's second name left.
          EXPECT_EQ(differences(clean.files, withoutSecondNames(run.files)), "");
          continue;
        }
        expectFailureTold(run);
        if (holdsRecord(run.files)) {
          ++recorded;
        } else if (hasText(run.text, kRecordGoneNotDurable)) {
          // Every step taken, the record gone but not for good: the old files keep their second
          // names, which the run after erases.
          EXPECT_TRUE(failing.notDurable);
          EXPECT_TRUE(hasText(run.text, kFailureVerdict)) << ending(run.text);
          EXPECT_EQ(differences(clean.files, withoutSecondNames(run.files)), "");
          ++inPlace;
        } else {
          EXPECT_EQ(differences(withoutTemporaryFiles(game), withoutTemporaryFiles(run.files)), "");
          if (hasText(run.text, "\nNothing was changed.\n")) ++undone;
        }
        const RunOutcome again = runWholeProgram(program, run.files, healthy);
        EXPECT_EQ(again.status, 0) << ending(again.text);
        if (holdsRecord(run.files)) {
          EXPECT_TRUE(hasText(again.text, kCommitFinished) || hasText(again.text, kCommitTakenBack))
              << ending(again.text);
        }
        EXPECT_EQ(differences(clean.files, again.files), "");
      }
    }
    std::cout << program.name << ", " << shapeName(GetParam().shape) << (hardLinks ? "" : ", without links")
              << ": " << undone << " failed commits taken back, " << recorded << " left to the next run, "
              << notDurable << " runs with a change not made durable (" << inPlace
              << " of them with every change in place)\n";
    EXPECT_GT(undone, 0u);
    EXPECT_GT(recorded, 0u);
    EXPECT_GT(notDurable, 0u);
    EXPECT_GT(inPlace, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramTest, testing::ValuesIn(shapeCases()), shapeCaseName);
INSTANTIATE_TEST_SUITE_P(OneThread, ProgramTest,
                         testing::Values(ShapeCase{&theConverter(), GameShape::Complete, kOneThread},
                                         ShapeCase{&theConverter(), GameShape::Ragged, kOneThread},
                                         ShapeCase{&theUpgrader(), GameShape::Complete, kOneThread},
                                         ShapeCase{&theUpgrader(), GameShape::Ragged, kOneThread}),
                         shapeCaseName);
INSTANTIATE_TEST_SUITE_P(Answers, ProgramTest,
                         testing::Values(ShapeCase{&theConverter(), GameShape::Complete, withAnswers()},
                                         ShapeCase{&theUpgrader(), GameShape::Complete, withAnswers()}),
                         shapeCaseName);

// Whether a run's last lines are still unread when it ends, which decides whether a console window
// that closes with the program waits for a key: every end of a whole run, failed at each operation,
// declined, short of answers or refused, is read exactly when its screen ended at "*Press a key*".
TEST(WholeRunEndings, TheLastLinesAreUnreadExactlyWhenTheScreenDidNotEndAtAKey) {
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    SCOPED_TRACE(program->name);
    auto expectTold = [](const RunOutcome& run) {
      EXPECT_EQ(run.unreadAtEnd, !run.text.ends_with("*Press a key*\n")) << ending(run.text);
    };
    const GameFiles game = smallGame(*program);
    // The faults end runs in fatal stops (unread) and in the failure verdict (read) alike.
    std::uint64_t unread = 0, read = 0;
    for (std::uint64_t nth = 1;; ++nth) {
      const RunOutcome run = runWholeProgram(*program, game, DiskSetup{.fault = {.nth = nth, .error = 5}});
      expectTold(run);
      ++(run.unreadAtEnd ? unread : read);
      if (!run.struck) break;
    }
    EXPECT_GT(unread, 0u);
    EXPECT_GT(read, 1u);

    ProgramUnderTest declining = *program;
    declining.answers = {"N"};
    const RunOutcome declined = runWholeProgram(declining, game);
    EXPECT_TRUE(declined.text.ends_with("Aborted.\n")) << ending(declined.text);
    EXPECT_TRUE(declined.unreadAtEnd);

    ProgramUnderTest shortOfAnswers = *program;
    shortOfAnswers.answers.resize(1);
    expectTold(runWholeProgram(shortOfAnswers, game));

    GameFiles shortConfig = game;
    shortConfig["QUORVEX.CFG"] = Bytes{'x', '\r', '\n'};
    const RunOutcome refused = runWholeProgram(*program, shortConfig);
    EXPECT_TRUE(refused.text.ends_with(kNothingChanged)) << ending(refused.text);
    EXPECT_FALSE(refused.unreadAtEnd);
  }
}

}  // namespace
}  // namespace quorvex::reliability
