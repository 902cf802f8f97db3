// Whole runs of both programs over installations kept in reliability/golden, each with the files
// and the screen (texts and colours) that the run gave when the installation was made. A change that
// moves code around must leave every byte of both as it was.
//
// QUORVEX_WRITE_GOLDEN=1 makes the installations and their expected results afresh instead; only do
// that for a change that is meant to alter what a run shows or writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "reliability/whole_run.h"
#include "testsupport/text_file.h"

namespace quorvex::reliability {
namespace {

using testsupport::readText;
using testsupport::writeText;

const std::filesystem::path kGoldenDirectory = GOLDEN_DIRECTORY;

struct GoldenCase {
  const ProgramUnderTest* program;
  std::string name;
  // Makes the installation when the golden data is written anew.
  GameFiles (*make)(const ProgramUnderTest&);
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

GameFiles mediumGame(const ProgramUnderTest& program) {
  sample::SampleOptions options;
  options.version = program.version;
  options.seed = 4242;
  options.players = 12;
  options.npcs = 7;
  options.mail = 5;
  options.quests = 4;
  options.drinks = 4;
  options.market = 4;
  options.wanted = 4;
  return sampleGame(options);
}

GameFiles completeGame(const ProgramUnderTest& program) { return smallGame(program, GameShape::Complete); }
GameFiles raggedGame(const ProgramUnderTest& program) { return smallGame(program, GameShape::Ragged); }
GameFiles sparseGame(const ProgramUnderTest& program) { return smallGame(program, GameShape::Sparse); }

std::vector<GoldenCase> goldenCases() {
  std::vector<GoldenCase> cases;
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    cases.push_back({program, program->name + "_medium", mediumGame});
    cases.push_back({program, program->name + "_complete", completeGame});
    cases.push_back({program, program->name + "_ragged", raggedGame});
    cases.push_back({program, program->name + "_sparse", sparseGame});
  }
  return cases;
}

class GoldenRun : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenRun, ShowsAndWritesWhatItDidWhenTheInstallationWasMade) {
  const GoldenCase& c = GetParam();
  const std::filesystem::path directory = kGoldenDirectory / c.name;
  const char* write = std::getenv("QUORVEX_WRITE_GOLDEN");
  if (write != nullptr && std::string(write) == "1") {
    const GameFiles game = c.make(*c.program);
    const RunOutcome run = runWholeProgram(*c.program, game);
    std::filesystem::remove_all(directory);
    writeGameDirectory(directory / "before", game);
    writeGameDirectory(directory / "after", run.files);
    writeText(directory / "screen.txt", run.transcript);
    writeText(directory / "status.txt", std::to_string(run.status) + "\n");
    GTEST_SKIP() << "wrote " << directory;
  }

  const GameFiles before = readGameDirectory(directory / "before");
  ASSERT_FALSE(before.empty()) << "no golden installation in " << directory;
  const RunOutcome run = runWholeProgram(*c.program, before);
  EXPECT_EQ(readText(directory / "status.txt"), std::to_string(run.status) + "\n");
  EXPECT_EQ(differences(readGameDirectory(directory / "after"), run.files), "");
  EXPECT_EQ(textDifference(readText(directory / "screen.txt"), run.transcript), "");
}

// Every form of the data-file pass gives each kept installation exactly its files and screen: a
// partner thread with chunks of one record and of two (the test above runs it with the default
// size), and the pass's own thread converting with chunks of one record and of the default size.
TEST_P(GoldenRun, EveryFormOfThePassGivesTheKeptFilesAndScreen) {
  const GoldenCase& c = GetParam();
  const char* write = std::getenv("QUORVEX_WRITE_GOLDEN");
  if (write != nullptr && std::string(write) == "1") GTEST_SKIP() << "the golden data is being written";
  const std::filesystem::path directory = kGoldenDirectory / c.name;
  const GameFiles before = readGameDirectory(directory / "before");
  ASSERT_FALSE(before.empty()) << "no golden installation in " << directory;
  const RunSettings forms[] = {{true, 1}, {true, 2}, {false, kRecordsPerChunk}, {false, 1}};
  for (const RunSettings& settings : forms) {
    SCOPED_TRACE(std::string(settings.partnerThread ? "a partner thread" : "no partner thread") +
                 ", chunks of " + std::to_string(settings.recordsPerChunk));
    const RunOutcome run = runWholeProgram(*c.program, before, DiskSetup{.settings = settings});
    EXPECT_EQ(readText(directory / "status.txt"), std::to_string(run.status) + "\n");
    EXPECT_EQ(differences(readGameDirectory(directory / "after"), run.files), "");
    EXPECT_EQ(textDifference(readText(directory / "screen.txt"), run.transcript), "");
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, GoldenRun, testing::ValuesIn(goldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quorvex::reliability
