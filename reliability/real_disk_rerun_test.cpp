// The built programs on the host's disk over a game that they must not change: one they have
// converted already (run a second time, and after the game has been played since), and one that a
// run cannot convert (a record out of range, a QUORVEX.CFG too short for the new options, a game of
// another version). Each run's screen comes through a pipe and every file is compared byte for byte
// afterwards, stale files included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/game_files.h"
#include "records/market_record.h"
#include "engine/game_assessment.h"
#include "engine/version_stamp.h"
#include "upgrader/upgrader_plan.h"
#include "toolkit/clock.h"
#include "reliability/data_files_under_test.h"
#include "reliability/workspace.h"

namespace quorvex::reliability {
namespace {

constexpr std::string_view kConfirmed = "(Y/[N]) Yes\n\n\n";
constexpr std::string_view kNothingChanged = "\nNothing was changed.\n*Press a key*\n";

bool isConverter(const ProgramUnderTest& program) { return &program == &theConverter(); }

bool hasText(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

struct SecondRunCase {
  const ProgramUnderTest* program;
  bool played;  // the game has been played between the runs
};

void PrintTo(const SecondRunCase& c, std::ostream* out) { *out << c.program->name << (c.played ? ", played" : ""); }

class RealDiskSecondRunTest : public testing::TestWithParam<SecondRunCase> {};

// The second run shows what the same run shows on the test disk, the skip line of every file that
// holds records among it, and leaves every file as it was.
TEST_P(RealDiskSecondRunTest, ChangesNoByteAndPassesOverEveryFile) {
  const ProgramUnderTest& program = *GetParam().program;
  const CalendarDate date = SystemClock().today();
  const CleanRun first = cleanRunOf(program);
  ASSERT_EQ(first.run.exit, ChildExit::exited(0)) << first.run.screen << first.run.errors;
  GameFiles finished = first.after;
  if (GetParam().played) {
    finished = playedSince(program, finished, 31);
    finished[std::string(kOnlinersFile)] = testsupport::bytesOf("1 Harbour square\r\n");
  }

  Workspace workspace(finished);
  const ProgramRun second = runProgram(program, workspace);
  const RunOutcome model = runWholeProgram(program, finished, DiskSetup{.date = date});
  if (!(SystemClock().today() == date)) GTEST_SKIP() << "the date changed during the runs";
  EXPECT_EQ(differences(finished, workspace.files()), "");
  EXPECT_EQ(second.exit, ChildExit::exited(0)) << second.errors;
  EXPECT_EQ(textDifference(model.text, second.screen), "");
  const std::string version = isConverter(program) ? "0.18" : "0.20";
  for (const DataFileUnderTest& kind : dataFilesUnderTest()) {
    if (kind.program != &program) continue;
    const std::string skipped = std::string(kind.file.data) + " is already in " + version + " format. Skipped.\n";
    EXPECT_TRUE(hasText(second.screen, skipped)) << second.screen;
  }
  EXPECT_TRUE(hasText(second.screen, "QUORVEX.CFG is already in " + version + " format. Skipped.\n")) << second.screen;
  EXPECT_TRUE(hasText(second.screen, "DONE!\n")) << second.screen;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, RealDiskSecondRunTest,
                         testing::Values(SecondRunCase{&theConverter(), false}, SecondRunCase{&theConverter(), true},
                                         SecondRunCase{&theUpgrader(), false}, SecondRunCase{&theUpgrader(), true}),
                         [](const testing::TestParamInfo<SecondRunCase>& info) {
                           return info.param.program->name + (info.param.played ? "_played" : "");
                         });

// The first `lines` lines of a QUORVEX.CFG, each with its line end.
Bytes firstLines(const Bytes& config, int lines) {
  std::size_t end = 0;
  for (int k = 0; k < lines; ++k) {
    const auto lineEnd = std::find(config.begin() + static_cast<std::ptrdiff_t>(end), config.end(), '\n');
    end = static_cast<std::size_t>(lineEnd - config.begin()) + 1;
  }
  return Bytes(config.begin(), config.begin() + static_cast<std::ptrdiff_t>(end));
}

// byte_0002 of a market record, from 1, set to `value`.
GameFiles withMarketValue(GameFiles game, std::size_t record, Byte value) {
  Bytes& market = game.at(std::string(kMarketFile.data));
  MarketRecordV17 changed;
  std::memcpy(&changed, market.data() + (record - 1) * sizeof changed, sizeof changed);
  changed.byte_0002 = value;
  std::memcpy(market.data() + (record - 1) * sizeof changed, &changed, sizeof changed);
  return game;
}

// A 0.20 game, as the upgrader leaves a 0.19 one.
GameFiles upgradedGame() {
  Workspace workspace(sampleGame(sampleOf(theUpgrader(), 4, 3)));
  const ProgramRun run = runProgram(theUpgrader(), workspace);
  if (!(run.exit == ChildExit::exited(0))) throw std::runtime_error("the upgrade failed: " + run.screen);
  return workspace.files();
}

struct RefusedCase {
  std::string name;
  const ProgramUnderTest* program;
  GameFiles (*game)();
  std::string lines;  // what the run shows between the confirmation and "Nothing was changed."
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

const GameFiles& oldGame(const ProgramUnderTest& program) {
  static const GameFiles converter = sampleGame(sampleOf(theConverter(), 4, 3));
  static const GameFiles upgrader = sampleGame(sampleOf(theUpgrader(), 4, 3));
  return isConverter(program) ? converter : upgrader;
}

std::vector<RefusedCase> refusedCases() {
  return {
      {"converter_market_record_3_holds_15", &theConverter(),
       [] { return withMarketValue(oldGame(theConverter()), 3, 15); },
       "Record 3 of DATA\\PLMARKET.DAT holds 15 in byte_0002, outside 0..14.\n"},
      {"converter_market_record_1_holds_minus_1", &theConverter(),
       [] { return withMarketValue(oldGame(theConverter()), 1, 0xFF); },
       "Record 1 of DATA\\PLMARKET.DAT holds -1 in byte_0002, outside 0..14.\n"},
      {"converter_config_of_147_lines", &theConverter(),
       [] {
         GameFiles game = oldGame(theConverter());
         game.at(std::string(kConfigFile)) = firstLines(game.at(std::string(kConfigFile)), 147);
         return game;
       },
       "QUORVEX.CFG has only 147 lines: the 0.18 options need at least 148.\n"},
      {"upgrader_config_of_194_lines", &theUpgrader(),
       [] {
         GameFiles game = oldGame(theUpgrader());
         game.at(std::string(kConfigFile)) = firstLines(game.at(std::string(kConfigFile)), 194);
         return game;
       },
       "QUORVEX.CFG has only 194 lines: the 0.20 options need at least 195.\n"},
      // A game the upgrader has stamped 0.20: the stamp says what it is, and which program takes it.
      {"converter_over_a_0_20_game", &theConverter(), upgradedGame,
       "QUORVEX.VER says the game is 0.20 (" + stampingProgram(upgraderPlan()) + ", " +
           isoDateText(SystemClock().today()) +
           ").\nIt is newer than 0.18: quorvex-converter has nothing to do with it. If the stamp\n"
           "is wrong, give the game's version with --game-version=0.17 or 0.18.\n"},
      // The same game without its stamp: its player files tell it.
      {"converter_over_an_unstamped_0_20_game", &theConverter(),
       [] {
         GameFiles game = upgradedGame();
         game.erase(std::string(kStampFile));
         return game;
       },
       "DATA\\USERS.DAT is in neither 0.17 nor 0.18 format.\nIt holds whole 0.20 records: the game is 0.20 already, newer than this program.\n"
       "DATA\\NPCS.DAT is in neither 0.17 nor 0.18 format.\nIt holds whole 0.20 records: the game is 0.20 already, newer than this program.\n"},
      {"upgrader_over_a_0_17_game", &theUpgrader(), [] { return oldGame(theConverter()); },
       "DATA\\USERS.DAT is in neither 0.19 nor 0.20 format.\nIt holds whole 0.17 records: convert it with quorvex-converter "
       "first.\nDATA\\NPCS.DAT is in neither 0.19 nor 0.20 format.\nIt holds whole 0.17 records: convert it with "
       "quorvex-converter first.\nQUORVEX.CFG has only 150 lines: the 0.20 options need at least 195.\n"},
  };
}

class NothingChangedTest : public testing::TestWithParam<RefusedCase> {};

// The run says what stops it, one line a problem, then "Nothing was changed.", and ends with exit
// status 1 with every file, the stale ones included, as it was.
TEST_P(NothingChangedTest, TheProblemsAreToldAndNoFileChanges) {
  const RefusedCase& c = GetParam();
  const GameFiles game = c.game();
  Workspace workspace(game);
  const ProgramRun run = runProgram(*c.program, workspace);
  EXPECT_EQ(run.exit, ChildExit::exited(1)) << run.errors;
  const std::size_t work = run.screen.find(kConfirmed);
  ASSERT_NE(work, std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.substr(work + kConfirmed.size()), c.lines + std::string(kNothingChanged));
  EXPECT_EQ(differences(game, workspace.files()), "");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, NothingChangedTest, testing::ValuesIn(refusedCases()),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quorvex::reliability
