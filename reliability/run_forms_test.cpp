// Whole runs of both programs in each form of the data-file pass, over installations whose files are
// cut into chunks of hundreds of records: one thread and two or three converting ahead of turn give
// the same screen and the same files, a clock that turns to the next day part way through a file
// included, and the fault and crash loops meet every disk operation the pass makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "reliability/whole_run.h"

namespace quorvex::reliability {
namespace {

sample::SampleOptions severalChunks(const ProgramUnderTest& program) {
  sample::SampleOptions options;
  options.version = program.version;
  options.seed = 99;
  options.players = 2300;
  options.npcs = 1700;
  options.mail = 1200;
  options.quests = 1001;
  options.drinks = 999;
  options.market = 1003;
  options.wanted = 1502;
  return options;
}

class RunFormsTest : public testing::TestWithParam<const ProgramUnderTest*> {};

std::string programName(const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; }

TEST_P(RunFormsTest, EveryFormGivesTheScreenAndFilesOfOneThread) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = sampleGame(severalChunks(program));
  // The clock turns to the next day at a reading in the middle of the mail file; the upgrader reads
  // no dates.
  const auto turning = [](int reading) { return reading < 577 ? CalendarDate{2031, 3, 9} : CalendarDate{2031, 3, 10}; };
  for (bool turns : {false, true}) {
    DiskSetup oneThread{.settings = {false, kRecordsPerChunk}};
    if (turns) oneThread.dateAtReading = turning;
    const RunOutcome expected = runWholeProgram(program, game, oneThread);
    ASSERT_EQ(expected.status, 0) << expected.text;
    for (const RunSettings& settings : {RunSettings{true, kRecordsPerChunk}, RunSettings{true, 100}, RunSettings{true, 7}}) {
      SCOPED_TRACE("chunks of " + std::to_string(settings.recordsPerChunk) + (turns ? ", the clock turning" : ""));
      DiskSetup setup{.settings = settings};
      if (turns) setup.dateAtReading = turning;
      const RunOutcome run = runWholeProgram(program, game, setup);
      EXPECT_EQ(run.status, expected.status);
      EXPECT_EQ(textDifference(expected.transcript, run.transcript), "");
      EXPECT_EQ(differences(expected.files, run.files), "");
    }
  }
}

// The clean run that the fault and crash loops go through holds every kind of operation the pass
// makes on the player files, so that the loops fail and crash every one of them.
TEST_P(RunFormsTest, TheFaultAndCrashLoopsMeetEveryOperationOfThePass) {
  const ProgramUnderTest& program = *GetParam();
  for (GameShape shape : {GameShape::Complete, GameShape::Ragged}) {
    const RunOutcome clean = runWholeProgram(program, smallGame(program, shape));
    std::set<DiskOp> kinds;
    for (const TracedOperation& op : clean.operations) {
      if (op.file.starts_with("DATA\\USERS.") || op.file.starts_with("DATA\\NPCS.")) kinds.insert(op.op);
    }
    for (DiskOp op : {DiskOp::Reserve, DiskOp::Read, DiskOp::Write, DiskOp::Writeback, DiskOp::DropCache,
                      DiskOp::Flush, DiskOp::Close}) {
      EXPECT_EQ(kinds.count(op), 1u) << diskOpName(op) << " on a " << shapeName(shape) << " installation";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, RunFormsTest, testing::Values(&theConverter(), &theUpgrader()), programName);

}  // namespace
}  // namespace quorvex::reliability
