// Whole runs of both programs on the test disk, failing each file operation in turn with each kind
// of error, and crashing the disk at each operation in turn. After every run, every data file and the
// configuration file is either exactly as it was or exactly what a clean run makes of it, and a run
// that met a failure says so: it never ends in success unless it got round the failure completely.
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

bool hasText(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The end of a run's screen, where its verdict stands, for the messages of a failed check.
std::string ending(const std::string& text) { return text.size() > 400 ? "..." + text.substr(text.size() - 400) : text; }

// A run that met a failure ends in the failure verdict with status 1, or stops before it changes
// anything ("Nothing was changed.", status 1), or ends in a fatal stop that names its error; it never
// shows the success verdict.
void expectFailureTold(const RunOutcome& run) {
  EXPECT_FALSE(hasText(run.text, kSuccessVerdict)) << ending(run.text);
  if (run.status == 1) {
    EXPECT_TRUE(hasText(run.text, kFailureVerdict) || run.text.ends_with(kNothingChanged)) << ending(run.text);
    EXPECT_TRUE(run.text.ends_with("*Press a key*\n")) << ending(run.text);
    EXPECT_EQ(run.openHandles, 0u);
  } else {
    EXPECT_TRUE(hasText(run.text, "Runtime error " + std::to_string(run.status) + " at ")) << ending(run.text);
    EXPECT_TRUE(run.status == 2 || run.status == 3 || run.status == 5 || run.status == 100 || run.status == 101 ||
                run.status == 103)
        << "status " << run.status;
  }
}

bool isTemporaryFile(const std::string& name) { return name.ends_with(".TMP") || name == "TEMP.CFG"; }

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
  std::erase_if(files, [](const auto& file) { return file.first.ends_with(".TMP") || file.first == "TEMP.CFG"; });
  return files;
}

GameFiles without(GameFiles game, const std::string& name) {
  game.erase(name);
  return game;
}

// The loops run in the programs' own form of the pass (two threads converting ahead of turn) and,
// apart, in the one-thread form, whose disk operations come in another order.
const RunSettings kOneThread{1, kRecordsPerChunk};

std::string formName(const RunSettings& settings) {
  return settings.conversionThreads == 1 ? "_one_thread" : "";
}

struct LoopCase {
  const ProgramUnderTest* program;
  GameShape shape;
  int error;
  RunSettings settings{};
};

void PrintTo(const LoopCase& c, std::ostream* out) {
  *out << c.program->name << " on a " << shapeName(c.shape) << " installation, error " << c.error << ", "
       << c.settings.conversionThreads << " conversion threads";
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

class WholeRunFaultLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(WholeRunFaultLoop, EveryFileStaysWholeAndEveryFailureEndsTheRunInFailure) {
  const ProgramUnderTest& program = *GetParam().program;
  const int error = GetParam().error;
  const RunSettings& settings = GetParam().settings;
  const GameFiles game = smallGame(program, GetParam().shape);
  const ExpectedInstallation expected = expectInstallation(program, game, settings);
  ASSERT_EQ(expected.clean.status, 0) << expected.clean.text;
  ASSERT_TRUE(hasText(expected.clean.text, kSuccessVerdict));

  std::uint64_t faultPoints = 0;
  std::size_t filesLost = 0;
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
      // The run got round the failure: a stale file that did not open is erased all the same, and
      // a file the upgrader only looks for is reported and left alone. Success is then shown only
      // over an installation that is exactly what the clean run makes of it.
      EXPECT_EQ(differences(expected.clean.files, run.files), "");
      continue;
    }
    expectFailureTold(run);
    expectNoTemporaryFileMade(game, run.files);
    if (run.text.ends_with(kNothingChanged)) {
      EXPECT_EQ(differences(game, run.files), "");
    }
  }
  std::cout << program.name << ", " << shapeName(GetParam().shape) << ", error " << error << ": " << faultPoints
            << " fault points, " << filesLost << " files lost or corrupted\n";
  EXPECT_EQ(faultPoints, expected.clean.operations.size());
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, WholeRunFaultLoop, testing::ValuesIn(loopCases()), caseName);
INSTANTIATE_TEST_SUITE_P(OneThread, WholeRunFaultLoop, testing::ValuesIn(oneThreadLoopCases()), caseName);

struct ShapeCase {
  const ProgramUnderTest* program;
  GameShape shape;
  RunSettings settings{};
};

void PrintTo(const ShapeCase& c, std::ostream* out) {
  *out << c.program->name << " on a " << shapeName(c.shape) << " installation, " << c.settings.conversionThreads
       << " conversion threads";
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

// Where in the clean run the upgrader can no longer finish QUORVEX.CFG on a second run: after the
// last player file that holds records has been replaced (a second run then converts no record, and
// updates QUORVEX.CFG only in a run that does) and before QUORVEX.CFG itself is. The operations are
// numbered from 1; zero for none.
struct ConfigWindow {
  std::uint64_t lastPlayerRename = 0;
  std::uint64_t configRename = 0;
  // Whether a crash at the nth operation, which does not happen, falls in the window.
  bool holds(std::uint64_t nth) const { return lastPlayerRename != 0 && lastPlayerRename < nth && nth <= configRename; }
};

ConfigWindow configWindow(const ProgramUnderTest& program, const GameFiles& game,
                          const std::vector<TracedOperation>& operations) {
  ConfigWindow window;
  if (&program != &theUpgrader()) return window;
  for (std::uint64_t k = 0; k < operations.size(); ++k) {
    if (operations[k].op != DiskOp::Rename) continue;
    for (const DataFileNames& file : kPlayerFiles) {
      auto found = game.find(std::string(file.data));
      const bool holdsRecords = found != game.end() && found->second.size() >= program.playerRecordSize;
      if (holdsRecords && operations[k].file == std::string(file.temporary) + " to " + std::string(file.data)) {
        window.lastPlayerRename = k + 1;
      }
    }
    if (operations[k].file == std::string(kTempConfigFile) + " to " + std::string(kConfigFile)) {
      window.configRename = k + 1;
    }
  }
  if (window.configRename == 0) window.lastPlayerRename = 0;
  return window;
}

// The disk crashes at each operation in turn; what it keeps holds every file whole. The program is
// then run again, with the same answers on the same day, over what survived, and the installation
// is exactly what one uninterrupted run makes of it. Only the upgrader, crashed between replacing
// its last player file and replacing QUORVEX.CFG, cannot tell on the second run that QUORVEX.CFG
// still lacks its options: that run says so, leaves the file as it is and ends in failure.
TEST_P(ProgramTest, CrashAtEveryOperationKeepsEveryFileWholeAndARunAgainFinishesTheJob) {
  const ProgramUnderTest& program = *GetParam().program;
  const RunSettings& settings = GetParam().settings;
  const GameFiles game = smallGame(program, GetParam().shape);
  const ExpectedInstallation expected = expectInstallation(program, game, settings);
  const ConfigWindow window = configWindow(program, game, expected.clean.operations);
  const std::string configFile(kConfigFile);

  std::uint64_t crashPoints = 0;
  std::size_t filesLost = 0;
  std::size_t rerunsInWindow = 0;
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

    const RunOutcome rerun = runWholeProgram(program, run.durable, DiskSetup{.settings = settings});
    if (!window.holds(nth)) {
      EXPECT_EQ(rerun.status, expected.clean.status) << ending(rerun.text);
      EXPECT_EQ(differences(expected.clean.files, rerun.files), "");
      continue;
    }
    ++rerunsInWindow;
    EXPECT_EQ(rerun.status, 1);
    EXPECT_TRUE(hasText(rerun.text, "\nQUORVEX.CFG left as it is: check options 195 and 196.\n\n\n" +
                                        std::string(kFailureVerdict)))
        << ending(rerun.text);
    GameFiles finishedButConfig = expected.clean.files;
    finishedButConfig.at(configFile) = game.at(configFile);
    EXPECT_EQ(differences(finishedButConfig, withoutTemporaryFiles(rerun.files)), "");
    // A TEMP.CFG that the crash left behind stays as it was, beside it.
    const std::string temporary(kTempConfigFile);
    EXPECT_EQ(rerun.files.count(temporary), run.durable.count(temporary));
    if (rerun.files.count(temporary) != 0 && run.durable.count(temporary) != 0) {
      EXPECT_TRUE(rerun.files.at(temporary) == run.durable.at(temporary)) << "TEMP.CFG changed";
    }
  }
  std::cout << program.name << ", " << shapeName(GetParam().shape) << ": " << crashPoints << " crash points, "
            << filesLost << " files lost or corrupted, " << rerunsInWindow
            << " runs again that leave QUORVEX.CFG as it is\n";
  EXPECT_EQ(crashPoints, expected.clean.operations.size());
}

// The clean run itself leaves everything durable: a power cut right after it loses nothing.
TEST_P(ProgramTest, ACleanRunLeavesEveryFileDurable) {
  const ProgramUnderTest& program = *GetParam().program;
  const ExpectedInstallation expected =
      expectInstallation(program, smallGame(program, GetParam().shape), GetParam().settings);
  for (const auto& [name, bytes] : expected.clean.files) {
    if (name.ends_with(".TMP") || name == "TEMP.CFG") ADD_FAILURE() << name << " left behind";
    EXPECT_TRUE(expected.clean.durable.at(name) == bytes) << name << " is not durable";
  }
}

// Temporary files that an interrupted run left behind (longer than what replaces them) change
// nothing: the run shows the same screen and leaves the same data files and QUORVEX.CFG as it
// does without them.
TEST_P(ProgramTest, LeftoversOfAnInterruptedRunChangeNothing) {
  const ProgramUnderTest& program = *GetParam().program;
  const GameFiles game = smallGame(program, GetParam().shape);
  GameFiles withLeftovers = game;
  for (const char* name : {"DATA\\USERS.TMP", "DATA\\NPCS.TMP", "DATA\\KING.TMP", "DATA\\WANTED.TMP", "TEMP.CFG"}) {
    withLeftovers[name] = Bytes(20000, 0xEE);
  }
  const RunOutcome clean = runWholeProgram(program, game, DiskSetup{.settings = GetParam().settings});
  const RunOutcome run = runWholeProgram(program, withLeftovers, DiskSetup{.settings = GetParam().settings});
  EXPECT_EQ(run.status, clean.status);
  EXPECT_EQ(textDifference(clean.text, run.text), "");
  EXPECT_EQ(differences(withoutTemporaryFiles(clean.files), withoutTemporaryFiles(run.files)), "");
}

// The last player file fails (its temporary file cannot take its name, as when the disk is full or
// the directory is locked), the run goes on with the rest and ends in failure. Run again once that
// is put right, the program finishes the job exactly as one uninterrupted run would have done it:
// above all, the upgrader adds options 195 and 196 to QUORVEX.CFG once, not in both runs. Where the
// failed file holds no record the upgrader has had its options written by the first run, and the
// second run, which converts no record, leaves QUORVEX.CFG as it is and says so.
TEST_P(ProgramTest, AFailedNonPlayerFileAndARunAgainFinishTheJob) {
  const ProgramUnderTest& program = *GetParam().program;
  const GameFiles game = smallGame(program, GetParam().shape);
  const std::string npcs(kNpcsFile.data);
  const RunSettings& settings = GetParam().settings;
  const RunOutcome clean = runWholeProgram(program, game, DiskSetup{.settings = settings});
  const RunOutcome failed = runWholeProgram(
      program, game, DiskSetup{.fault = {.nth = 1, .error = 5, .op = DiskOp::Rename, .file = npcs}, .settings = settings});
  ASSERT_TRUE(failed.struck);
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(failed.files.at(npcs) == game.at(npcs)) << npcs << " changed by the failed run";

  const RunOutcome again = runWholeProgram(program, failed.files, DiskSetup{.settings = settings});
  EXPECT_EQ(differences(clean.files, again.files), "");
  const bool configLeft = &program == &theUpgrader() && game.at(npcs).size() < program.playerRecordSize &&
                          game.count(std::string(kConfigFile)) != 0;
  if (configLeft) {
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(hasText(again.text, "\nQUORVEX.CFG left as it is: check options 195 and 196.\n")) << ending(again.text);
  } else {
    EXPECT_EQ(again.status, clean.status) << ending(again.text);
  }
}

bool isStaleFile(const std::string& name) {
  if (name == kOnlinersFile) return true;
  return std::find(kIntroFiles.begin(), kIntroFiles.end(), name) != kIntroFiles.end();
}

GameFiles withoutStaleFiles(GameFiles files) {
  std::erase_if(files, [](const auto& file) { return isStaleFile(file.first); });
  return files;
}

// The installation a run again leaves after a failed run, beside what one uninterrupted run leaves:
// a data file of every version (empty, or shorter than a record of either layout) that the failed
// run left as it was is passed over when nothing else is left to convert, and so is the leftover of
// an earlier run beside it. Such a file holds no record in any version, so either bytes serve.
GameFiles asRunAgainMayLeave(const ProgramUnderTest& program, const GameFiles& game, GameFiles clean,
                             const GameFiles& again) {
  for (const DataFileUnderTest& kind : dataFilesUnderTest()) {
    if (kind.program != &program) continue;
    const std::string data(kind.file.data);
    const std::string temporary(kind.file.temporary);
    const auto before = game.find(data);
    const auto now = again.find(data);
    if (before == game.end() || now == again.end() || now->second != before->second) continue;
    if (!inEveryVersion(DataFileLook{before->second.empty() ? FileState::Empty : FileState::Short}, kind.layouts) ||
        before->second.size() >= std::min(kind.layouts.oldSize, kind.layouts.newSize)) {
      continue;
    }
    clean[data] = before->second;
    if (again.count(temporary) != 0 && game.count(temporary) != 0 && again.at(temporary) == game.at(temporary)) {
      clean[temporary] = game.at(temporary);
    }
  }
  return clean;
}

// Each operation fails in turn (access denied, then a disk that takes no more), the run ends as it
// ends, and the operator runs the program again once that is put right: the installation is then
// exactly what one uninterrupted run makes of it. Two things a second run rightly leaves: a stale
// file whose deletion failed in a run that then converted everything (over a finished game the
// stale files are the live game's), and, for the upgrader stopped after its last player file,
// QUORVEX.CFG, which that run says it leaves as it is: with its options once, or still without them.
TEST_P(ProgramTest, AFailureAtEveryOperationAndARunAgainFinishTheJob) {
  const ProgramUnderTest& program = *GetParam().program;
  const RunSettings& settings = GetParam().settings;
  const GameFiles game = smallGame(program, GetParam().shape);
  const RunOutcome clean = runWholeProgram(program, game, DiskSetup{.settings = settings});
  // A failure the run gets round (a hint that the disk may drop a file's cache, which changes no
  // byte) leaves what the clean run leaves; run again, the program then meets a finished game.
  const RunOutcome againOverClean = runWholeProgram(program, clean.files, DiskSetup{.settings = settings});
  const ConfigWindow window = configWindow(program, game, clean.operations);
  const std::string configFile(kConfigFile);
  std::size_t reruns = 0;
  std::size_t configLeft = 0;
  for (int error : {kAccessDenied, kDiskWriteFailed}) {
    for (std::uint64_t nth = 1;; ++nth) {
      const RunOutcome run =
          runWholeProgram(program, game, DiskSetup{.fault = {.nth = nth, .error = error}, .settings = settings});
      if (!run.struck) break;
      SCOPED_TRACE(program.name + " failing " + describe(clean.operations, nth) + " with error " + std::to_string(error));
      const RunOutcome again = runWholeProgram(program, run.files, DiskSetup{.settings = settings});
      ++reruns;
      if (run.status == 0) {
        EXPECT_EQ(differences(clean.files, run.files), "");
        EXPECT_EQ(again.status, againOverClean.status) << ending(again.text);
        EXPECT_EQ(differences(againOverClean.files, again.files), "");
        continue;
      }
      for (const auto& [name, bytes] : again.files) {
        if (isStaleFile(name)) {
          EXPECT_TRUE(game.count(name) != 0 && game.at(name) == bytes) << name << " changed";
        }
      }
      if (window.holds(nth) && hasText(again.text, "\nQUORVEX.CFG left as it is: check options 195 and 196.\n")) {
        // The options are in it once, if the failed run got as far as to write them, or not yet.
        ++configLeft;
        EXPECT_EQ(again.status, 1);
        const Bytes& config = again.files.at(configFile);
        EXPECT_TRUE(config == game.at(configFile) || config == clean.files.at(configFile)) << "QUORVEX.CFG changed";
        // A leftover TEMP.CFG of an earlier run stays beside it too.
        GameFiles finished = withoutTemporaryFiles(withoutStaleFiles(clean.files));
        GameFiles now = withoutTemporaryFiles(withoutStaleFiles(again.files));
        finished.erase(configFile);
        now.erase(configFile);
        EXPECT_EQ(differences(finished, now), "");
        continue;
      }
      EXPECT_EQ(again.status, clean.status) << ending(again.text);
      EXPECT_EQ(differences(withoutStaleFiles(asRunAgainMayLeave(program, game, clean.files, again.files)),
                            withoutStaleFiles(again.files)),
                "");
    }
  }
  std::cout << program.name << ", " << shapeName(GetParam().shape) << ": " << reruns << " failed runs run again, "
            << configLeft << " that leave QUORVEX.CFG as it is\n";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramTest, testing::ValuesIn(shapeCases()), shapeCaseName);
INSTANTIATE_TEST_SUITE_P(OneThread, ProgramTest,
                         testing::Values(ShapeCase{&theConverter(), GameShape::Complete, kOneThread},
                                         ShapeCase{&theConverter(), GameShape::Ragged, kOneThread},
                                         ShapeCase{&theUpgrader(), GameShape::Complete, kOneThread},
                                         ShapeCase{&theUpgrader(), GameShape::Ragged, kOneThread}),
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
