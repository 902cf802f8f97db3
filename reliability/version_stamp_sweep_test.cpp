// The game's version as a run decides it, against games that the programs' own checks did not make:
//
// 1. Finished games that the game itself has since cut short while appending: behind the last record of
//    every data file of both programs, a tail of random bytes of every length from one byte to two
//    records. No such file is ever converted again, stamped or not; in a stamped game every one is
//    refused, with nothing changed, unless its tail happens to be a valid new record by the layout
//    tables, which the game could have written itself. (Unstamped, a tail whose size makes whole old
//    records is one file that reads as old among files that read as new: the game is refused too.)
// 2. Old games as a game of that version leaves them: texts longer than their fields (which the
//    conversion cuts) and a last record cut short (which it drops). Every one is converted, and every
//    data file comes out as the conversion of its whole old records.
// 3. A game that the programs converted before they stamped games: judged by its files as before.
//
// The random bytes, the old records and the layout tables come from play_changes, which shares
// nothing with the programs' checks.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "converter/converter_plan.h"
#include "engine/game_assessment.h"
#include "engine/version_stamp.h"
#include "reliability/data_files_under_test.h"
#include "reliability/old_games.h"
#include "reliability/play_changes.h"
#include "reliability/whole_run.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"
#include "upgrader/upgrader_plan.h"

namespace quorvex::reliability {
namespace {

using play::DataFile;
using play::Random;

bool isConverter(const ProgramUnderTest& program) { return &program == &theConverter(); }

const ProgramPlan& planOf(const ProgramUnderTest& program) {
  return isConverter(program) ? converterPlan() : upgraderPlan();
}

const std::vector<DataFile>& filesOf(const ProgramUnderTest& program) { return tableFilesOf(program); }

// A game of the program's old version, as a game of that version has it.
GameFiles oldGame(const ProgramUnderTest& program, std::size_t count, Random& random) {
  return tableOldGame(program, count, random, isConverter(program) ? 150 : 196);
}

// What the run would do with the game: the one judgement that the run and the check share.
Assessment assess(const ProgramUnderTest& program, const GameFiles& game) {
  testsupport::MemoryDisk disk;
  putOnDisk(disk, game);
  testsupport::ScriptedConsole console;
  testsupport::SetClock clock(CalendarDate{2031, 3, 9});
  Host host{console, disk, clock};
  return assessGame(host, planOf(program));
}

const LookedAtFile& lookOf(const Assessment& assessment, std::string_view name) {
  for (const LookedAtFile& file : assessment.look.files) {
    if (file.row.names.data == name) return file;
  }
  throw std::logic_error("no such data file");
}

struct TailCase {
  const ProgramUnderTest* program;
  std::size_t file;  // in the program's list
  bool stamped;
};

void PrintTo(const TailCase& c, std::ostream* out) {
  *out << c.program->name << " " << filesOf(*c.program)[c.file].name << (c.stamped ? ", stamped" : ", unstamped");
}

std::vector<TailCase> tailCases() {
  std::vector<TailCase> cases;
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    for (std::size_t k = 0; k < filesOf(*program).size(); ++k) {
      for (bool stamped : {true, false}) cases.push_back({program, k, stamped});
    }
  }
  return cases;
}

std::string tailCaseName(const testing::TestParamInfo<TailCase>& info) {
  std::string label(filesOf(*info.param.program)[info.param.file].name.substr(5));
  label = label.substr(0, label.find('.'));
  return info.param.program->name + "_" + label + (info.param.stamped ? "_stamped" : "_unstamped");
}

class CrashCutTailSweep : public testing::TestWithParam<TailCase> {};

TEST_P(CrashCutTailSweep, NoFinishedFileIsConvertedAgain) {
  const ProgramUnderTest& program = *GetParam().program;
  const DataFile& file = filesOf(program)[GetParam().file];
  const std::string name(file.name);
  const std::size_t newSize = file.newLayout->recordSize;
  Random random(3300 + GetParam().file + (GetParam().stamped ? 100 : 0));
  GameFiles finished = runWholeProgram(program, oldGame(program, 3, random)).files;
  ASSERT_EQ(finished.count("QUORVEX.VER"), 1u);
  if (!GetParam().stamped) finished.erase("QUORVEX.VER");
  const Bytes records = finished.at(name);

  std::size_t cases = 0, refused = 0, validTail = 0, ran = 0;
  // Three seeds; one for the player files, whose records are many times larger than the others'.
  const int seeds = newSize > 1000 ? 1 : 3;
  for (int seed = 0; seed < seeds; ++seed) {
    for (std::size_t tail = 1; tail <= 2 * newSize; ++tail) {
      GameFiles game = finished;
      Bytes& cut = game.at(name);
      for (std::size_t k = 0; k < tail; ++k) cut.push_back(random.byte());
      ++cases;
      const Assessment assessment = assess(program, game);
      const LookedAtFile& look = lookOf(assessment, name);
      if (assessment.canGoAhead()) {
        ASSERT_FALSE(leftToConvert(look)) << name << " with a tail of " << tail << " bytes is converted again";
        ASSERT_NE(assessment.look.configAction, ConfigAction::Convert) << "QUORVEX.CFG converted again";
      }
      if (!assessment.canGoAhead()) {
        ++refused;
      } else {
        // Only a tail the game could have written: whole valid records by the tables, and nothing behind.
        const bool valid = tail % newSize == 0 && play::readsAsValid(*file.newLayout, cut);
        if (valid) ++validTail;
        if (GetParam().stamped) {
          EXPECT_TRUE(valid) << name << " with a tail of " << tail << " bytes goes ahead";
        }
      }
      // Now and then the whole run, as the operator starts it: it changes nothing.
      if (tail % 97 == 1 && seed == 0) {
        ++ran;
        const RunOutcome run = runWholeProgram(program, game);
        EXPECT_EQ(differences(game, run.files), "") << name << " with a tail of " << tail << " bytes";
        EXPECT_EQ(run.status, assessment.canGoAhead() ? 0 : 1) << run.text;
      }
    }
  }
  std::cout << program.name << " " << name << (GetParam().stamped ? ", stamped: " : ", unstamped: ") << cases
            << " tails, " << refused << " refused, " << validTail << " valid new records passed over, 0 converted ("
            << ran << " whole runs)\n";
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, CrashCutTailSweep, testing::ValuesIn(tailCases()), tailCaseName);

// An old record of the layout with the length byte of each text set beyond its capacity, with some
// chance: the game writes what the field takes, and a careless one (or a crash) leaves more.
void overlongTexts(const play::Layout& layout, Bytes& records, Random& random) {
  for (std::size_t at = 0; at + layout.recordSize <= records.size(); at += layout.recordSize) {
    for (const play::Field& field : layout.fields) {
      if (field.kind == play::FieldKind::Text && random.chance(30)) {
        records[at + field.offset] =
            static_cast<std::uint8_t>(field.capacity() + 1 + random.below(255 - field.capacity()));
      }
    }
  }
}

class RaggedOldGameSweep : public testing::TestWithParam<const ProgramUnderTest*> {};

TEST_P(RaggedOldGameSweep, IsConvertedAsItsWholeRecordsAreAndNothingIsRefused) {
  const ProgramUnderTest& program = *GetParam();
  std::size_t games = 0, cut = 0;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    Random random(7700 + seed);
    GameFiles game = oldGame(program, 1 + random.below(4), random);
    GameFiles whole = game;
    for (const DataFile& file : filesOf(program)) {
      Bytes& bytes = game.at(std::string(file.name));
      overlongTexts(*file.oldLayout, bytes, random);
      whole.at(std::string(file.name)) = bytes;
      if (!file.singleRecord && random.chance(60)) {
        // The first bytes of one record more, as a write cut short leaves them.
        const Bytes more = play::validRecords(*file.oldLayout, 1, random);
        bytes.insert(bytes.end(), more.begin(), more.begin() + 1 + random.below(more.size() - 1));
        ++cut;
      }
    }
    ++games;
    const RunOutcome run = runWholeProgram(program, game);
    ASSERT_EQ(run.status, 0) << "seed " << seed << "\n" << run.text;
    // The same game without its part records converts to the same files: the part records are dropped,
    // and every text is cut to its field as the conversion cuts it.
    const RunOutcome reference = runWholeProgram(program, whole);
    ASSERT_EQ(reference.status, 0) << reference.text;
    EXPECT_EQ(differences(reference.files, run.files), "") << "seed " << seed;
    for (const DataFileUnderTest& kind : dataFilesUnderTest()) {
      if (kind.program != &program) continue;
      const std::string name(kind.file.data);
      if (kind.row->layouts.written == RecordsWritten::One || kind.row->carried == CarriedRecord::FromFileBefore) {
        continue;
      }
      EXPECT_EQ(run.files.at(name), kind.convert(whole.at(name))) << name << ", seed " << seed;
    }
  }
  std::cout << program.name << ": " << games << " old games with texts beyond their fields, " << cut
            << " files with a part record: all converted\n";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, RaggedOldGameSweep, testing::Values(&theConverter(), &theUpgrader()),
                         [](const auto& info) { return info.param->name; });

// A game that a release of the programs before the stamp converted, as it left it: no stamp. Run again,
// it is judged by its files as before, and changes nothing; the next run that commits (here one that
// finishes a file put back, the operator saying the game is new) stamps it.
TEST(UnstampedFinishedGame, IsJudgedByItsFilesAndStampedByItsNextCommit) {
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    SCOPED_TRACE(program->name);
    Random random(8800);
    const GameFiles old = oldGame(*program, 3, random);
    GameFiles finished = runWholeProgram(*program, old).files;
    finished.erase("QUORVEX.VER");
    const RunOutcome again = runWholeProgram(*program, finished);
    EXPECT_EQ(again.status, 0) << again.text;
    EXPECT_EQ(differences(finished, again.files), "");

    GameFiles mixed = finished;
    mixed.at("DATA\\USERS.DAT") = old.at("DATA\\USERS.DAT");
    const RunOutcome refused = runWholeProgram(*program, mixed);
    EXPECT_EQ(refused.status, 1) << refused.text;
    EXPECT_EQ(differences(mixed, refused.files), "");
    DiskSetup declared;
    declared.settings.gameVersion = std::string(planOf(*program).newVersion);
    const RunOutcome stamped = runWholeProgram(*program, mixed, declared);
    EXPECT_EQ(stamped.status, 0) << stamped.text;
    ASSERT_EQ(stamped.files.count("QUORVEX.VER"), 1u);
    const Bytes& stamp = stamped.files.at("QUORVEX.VER");
    const std::optional<VersionStamp> parsed = parseStamp(std::string(stamp.begin(), stamp.end()));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->version, planOf(*program).newVersion);
    EXPECT_EQ(stamped.files.at("QUORVEX.CFG"), finished.at("QUORVEX.CFG"));
  }
}

}  // namespace
}  // namespace quorvex::reliability
