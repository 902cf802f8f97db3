// A program run again over a game it converted, after the game has been played: the operator who is
// unsure whether the run went through starts it a week later. Every data file the game changed in
// play must be passed over with its skip line, not converted a second time and not refused. The
// other way round, an old file whose size happens to be a whole number of new records must never be
// passed over as new. And a finished game with an empty and a short data file, in a DATA directory
// that takes no new file, is left untouched.
//
// The changes, the old records and the layouts they follow come from play_changes, which shares
// nothing with the programs' own checks: what it changes is decided by the layout tables alone. The
// converted games are the programs' own, made by a first clean run over an old game, as an operator
// has them. The sweeps print their counts; the tables are kept as test output.
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reliability/old_games.h"
#include "reliability/play_changes.h"
#include "reliability/whole_run.h"

namespace quorvex::reliability {
namespace {

using play::Change;
using play::DataFile;
using play::Layout;
using play::Random;

constexpr std::string_view kNothingChanged = "Nothing was changed.";
const std::string kNodeList = "NODE\\ONLINERS.DAT";

bool isConverter(const ProgramUnderTest& program) { return &program == &theConverter(); }

bool shows(const RunOutcome& run, std::string_view text) { return run.text.find(text) != std::string::npos; }

const std::vector<DataFile>& filesOf(const ProgramUnderTest& program) { return tableFilesOf(program); }

std::string_view newVersionOf(const ProgramUnderTest& program) { return isConverter(program) ? "0.18" : "0.20"; }

// A game of the program's old version: every data file of `count` valid records (the King file
// one), and a configuration long enough for the new options. The upgrader's game also has the
// section files of 0.19, which it only looks for.
GameFiles oldGame(const ProgramUnderTest& program, std::size_t count, std::uint64_t seed) {
  Random random(seed);
  return tableOldGame(program, count, random, isConverter(program) ? 150 : 200);
}

// The game a first clean run of the program leaves, for each record count, made once.
const GameFiles& convertedGame(const ProgramUnderTest& program, std::size_t count) {
  static std::map<std::pair<const ProgramUnderTest*, std::size_t>, GameFiles> games;
  auto found = games.find({&program, count});
  if (found != games.end()) return found->second;
  const RunOutcome first = runWholeProgram(program, oldGame(program, count, 1900 + count));
  EXPECT_EQ(first.status, 0) << first.text;
  // The one thing the tables share with the programs: the record sizes.
  for (const DataFile& file : filesOf(program)) {
    const std::size_t records = file.singleRecord ? 1 : count;
    EXPECT_EQ(first.files.at(std::string(file.name)).size(), records * file.newLayout->recordSize) << file.name;
  }
  return games[{&program, count}] = first.files;
}

enum class Outcome { ConvertedAgain, Refused, Skipped, Other };

// What a run did with one file: converted it (its bytes changed, or it was rewritten with its
// progress line: a record that converts to its own bytes is converted all the same, and the run
// goes on as if the game had been old); refused the game; passed the file over with its skip line;
// or none of these (unchanged, without its skip line).
Outcome outcomeFor(const ProgramUnderTest& program, const std::string& name, const Bytes& before,
                   const RunOutcome& run) {
  auto after = run.files.find(name);
  if (after == run.files.end() || after->second != before) return Outcome::ConvertedAgain;
  if (shows(run, "Converting " + name + " to ")) return Outcome::ConvertedAgain;
  if (shows(run, kNothingChanged)) return Outcome::Refused;
  const std::string skipLine = name + " is already in " + std::string(newVersionOf(program)) + " format. Skipped.\n";
  if (shows(run, skipLine)) return Outcome::Skipped;
  return Outcome::Other;
}

// The line that says why a run stopped: the one before "Nothing was changed.".
std::string refusalOf(const RunOutcome& run) {
  const std::size_t end = run.text.find(kNothingChanged);
  if (end == std::string::npos || end < 2) return {};
  const std::size_t lineEnd = run.text.rfind('\n', end - 2);
  const std::size_t lineStart = run.text.rfind('\n', lineEnd == std::string::npos ? 0 : lineEnd - 1);
  return run.text.substr(lineStart + 1, lineEnd - lineStart - 1);
}

struct Counts {
  std::size_t files = 0;
  std::size_t convertedAgain = 0;
  std::size_t refused = 0;
  std::size_t skipped = 0;
  std::size_t other = 0;

  void add(Outcome outcome) {
    ++files;
    switch (outcome) {
      case Outcome::ConvertedAgain: ++convertedAgain; break;
      case Outcome::Refused: ++refused; break;
      case Outcome::Skipped: ++skipped; break;
      case Outcome::Other: ++other; break;
    }
  }
};

struct SweepFile {
  const ProgramUnderTest* program;
  std::size_t file;  // in the program's list
};

const DataFile& dataFileOf(const SweepFile& c) { return filesOf(*c.program)[c.file]; }

std::string fileLabel(const DataFile& file) {
  std::string label(file.name.substr(file.name.find('\\') + 1));
  return label.substr(0, label.find('.'));
}

void PrintTo(const SweepFile& c, std::ostream* out) { *out << c.program->name << " " << dataFileOf(c).name; }

std::vector<SweepFile> everyDataFile() {
  std::vector<SweepFile> cases;
  for (const ProgramUnderTest* program : {&theConverter(), &theUpgrader()}) {
    for (std::size_t k = 0; k < filesOf(*program).size(); ++k) cases.push_back({program, k});
  }
  return cases;
}

std::string sweepFileName(const testing::TestParamInfo<SweepFile>& info) {
  return info.param.program->name + "_" + fileLabel(dataFileOf(info.param));
}

TEST(PlayChangeTables, EveryLayoutHasEachOfItsBytesInOneField) {
  for (const Layout* layout : play::allLayouts()) EXPECT_EQ(play::tableFault(*layout), "") << layout->name;
}

// 1. Played since: each class of change, at each record count, in one file of a converted game at
// a time, and the same program run again with the same answers.

constexpr std::size_t kPlayedCounts[] = {1, 2, 5, 30};
// Changed files per class and data file, shared out over the record counts it has.
constexpr std::size_t kChangedFilesPerClass = 40;

std::string tableRow(const std::string& program, std::string_view file, std::string_view what, const Counts& c) {
  std::ostringstream row;
  row << "| " << std::left << std::setw(9) << program << " | " << std::setw(18) << file << " | " << std::setw(20)
      << what << " | " << std::right << std::setw(5) << c.files << " | " << std::setw(15) << c.convertedAgain << " | "
      << std::setw(7) << c.refused << " | " << std::setw(7) << c.skipped << " | " << std::setw(5) << c.other << " |";
  return row.str();
}

class PlayedSinceSweep : public testing::TestWithParam<SweepFile> {};

TEST_P(PlayedSinceSweep, EveryChangedFileIsPassedOverAsConverted) {
  const ProgramUnderTest& program = *GetParam().program;
  const DataFile& file = dataFileOf(GetParam());
  const Layout& layout = *file.newLayout;
  const std::string name(file.name);
  std::vector<std::size_t> counts(std::begin(kPlayedCounts), std::end(kPlayedCounts));
  if (file.singleRecord) counts = {1};
  const std::size_t perCount = kChangedFilesPerClass / counts.size();

  std::map<Change, Counts> byClass;
  std::size_t sideEffects = 0;  // runs that created, deleted or changed another file
  std::vector<std::string> examples;
  for (std::size_t count : counts) {
    const GameFiles& converted = convertedGame(program, count);
    for (Change change : play::kEveryChange) {
      if (!play::applies(change, layout)) continue;
      for (std::size_t combination = 0; combination < perCount; ++combination) {
        Random random(19'000'000 + 100'000 * GetParam().file + 1'000 * count +
                      100 * static_cast<std::uint64_t>(change) + combination);
        GameFiles played = converted;
        played[name] = play::changed(layout, converted.at(name), change, random);
        // What play leaves in a record still reads as a valid record by the tables.
        ASSERT_TRUE(play::readsAsValid(layout, played[name])) << play::changeName(change);
        // The game keeps its node list while it runs; a finished game's is the live game's own.
        played[kNodeList] = testsupport::bytesOf("1 Harbour square\r\n2 -\r\n");

        const RunOutcome second = runWholeProgram(program, played);
        const Outcome outcome = outcomeFor(program, name, played[name], second);
        byClass[change].add(outcome);
        GameFiles others = played;
        others.erase(name);
        GameFiles othersAfter = second.files;
        othersAfter.erase(name);
        if (others != othersAfter) ++sideEffects;
        if (outcome != Outcome::Skipped && examples.size() < 8) {
          std::string what = outcome == Outcome::ConvertedAgain ? "converted again"
                             : outcome == Outcome::Refused      ? "refused: " + refusalOf(second)
                                                                : "neither changed nor skipped";
          examples.push_back(std::to_string(count) + " records, " + std::string(play::changeName(change)) + " #" +
                             std::to_string(combination) + ": " + what);
        }
      }
    }
  }

  Counts total;
  std::cout << "| program   | file               | class                | files | converted again | refused | "
               "skipped | other |\n";
  for (const auto& [change, counts] : byClass) {
    std::cout << tableRow(program.name, file.name, play::changeName(change), counts) << "\n";
    total.files += counts.files;
    total.convertedAgain += counts.convertedAgain;
    total.refused += counts.refused;
    total.skipped += counts.skipped;
    total.other += counts.other;
  }
  std::cout << tableRow(program.name, file.name, "all classes", total) << "\n";
  std::cout << sideEffects << " runs created, deleted or changed another file\n";
  for (const std::string& example : examples) std::cout << "  " << example << "\n";
  EXPECT_EQ(total.convertedAgain, 0u);
  EXPECT_EQ(total.refused, 0u);
  EXPECT_EQ(total.other, 0u);
  EXPECT_EQ(total.skipped, total.files);
  EXPECT_EQ(sideEffects, 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, PlayedSinceSweep, testing::ValuesIn(everyDataFile()), sweepFileName);

// 2. Old files the other way round: whole valid old records and a part record behind them (the
// first bytes of the next record, as a write cut short leaves it), at every length of part that
// some count of whole records makes a whole number of new records. Such a file is refused or
// converted; it is never passed over as new.
//
// The one exception: a single 0.19 player record with a part of 2 bytes is byte for byte a 0.20
// record, as the 0.20 layout is the 0.19 one with a 16-bit field behind it. By what it holds it is
// new, and in a game whose other files are 0.19 the files disagree: the run refuses the game, and
// converts nothing twice.

struct RaggedFile {
  std::size_t wholeRecords;
  std::size_t partBytes;
};

// For every length of part, the fewest whole records (one at least) that make the file a whole
// number of new records, where there are any.
std::vector<RaggedFile> raggedFilesFittingNew(const DataFile& file) {
  const std::size_t oldSize = file.oldLayout->recordSize;
  const std::size_t newSize = file.newLayout->recordSize;
  std::vector<RaggedFile> files;
  for (std::size_t part = 1; part < oldSize; ++part) {
    for (std::size_t whole = 1; whole <= newSize; ++whole) {
      if ((whole * oldSize + part) % newSize == 0) {
        files.push_back({whole, part});
        break;
      }
    }
  }
  return files;
}

bool isTheOneNewAlike(const ProgramUnderTest& program, const RaggedFile& file) {
  return !isConverter(program) && file.wholeRecords == 1 && file.partBytes == 2;
}

// The player files have far larger records than the others, and files of up to a thousand of them
// and more: their part lengths are shared out among several cases that run in parallel.
constexpr std::size_t kPlayerShards = 8;

struct RaggedCase {
  SweepFile file;
  std::size_t shard;
  std::size_t shards;
};

void PrintTo(const RaggedCase& c, std::ostream* out) {
  *out << c.file.program->name << " " << dataFileOf(c.file).name << ", part " << c.shard + 1 << " of " << c.shards;
}

std::vector<RaggedCase> raggedCases() {
  std::vector<RaggedCase> cases;
  for (const SweepFile& file : everyDataFile()) {
    const std::size_t shards = dataFileOf(file).oldLayout->recordSize > 1000 ? kPlayerShards : 1;
    for (std::size_t shard = 0; shard < shards; ++shard) cases.push_back({file, shard, shards});
  }
  return cases;
}

std::string raggedCaseName(const testing::TestParamInfo<RaggedCase>& info) {
  const RaggedCase& c = info.param;
  return sweepFileName({c.file, info.index}) + (c.shards > 1 ? "_part" + std::to_string(c.shard + 1) : "");
}

class RaggedOldFileSweep : public testing::TestWithParam<RaggedCase> {};

TEST_P(RaggedOldFileSweep, IsRefusedOrConvertedNeverPassedOver) {
  const ProgramUnderTest& program = *GetParam().file.program;
  const DataFile& file = dataFileOf(GetParam().file);
  const std::string name(file.name);
  // Every shards-th length from the shard's own on: each shard gets short and long files alike.
  std::vector<RaggedFile> ragged;
  const std::vector<RaggedFile> all = raggedFilesFittingNew(file);
  for (std::size_t k = GetParam().shard; k < all.size(); k += GetParam().shards) ragged.push_back(all[k]);
  std::size_t most = 0;
  for (const RaggedFile& r : ragged) most = std::max(most, r.wholeRecords);
  Random random(1919 + GetParam().file.file);
  const Bytes stream = play::validRecords(*file.oldLayout, most + 1, random);
  // The other files of the game: two valid old records each.
  const GameFiles game = oldGame(program, 2, 2019 + GetParam().file.file);

  Counts counts;
  std::size_t readAsNew = 0;  // files whose every whole new record reads as valid by the tables
  std::size_t newAlike = 0;
  std::vector<std::string> examples;
  for (const RaggedFile& r : ragged) {
    const std::size_t size = r.wholeRecords * file.oldLayout->recordSize + r.partBytes;
    GameFiles installation = game;
    installation[name] = Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size));
    if (play::readsAsValid(*file.newLayout, installation[name])) ++readAsNew;
    const RunOutcome run = runWholeProgram(program, installation);
    const Outcome outcome = outcomeFor(program, name, installation[name], run);
    if (isTheOneNewAlike(program, r)) {
      ++newAlike;
      EXPECT_EQ(outcome, Outcome::Refused) << "one 0.19 record and 2 bytes, which read as one 0.20 record";
      continue;
    }
    counts.add(outcome);
    if ((outcome == Outcome::Skipped || outcome == Outcome::Other) && examples.size() < 8) {
      examples.push_back(std::to_string(r.wholeRecords) + " records and a part of " + std::to_string(r.partBytes) +
                         " bytes: " + (outcome == Outcome::Skipped ? "passed over as new" : "neither"));
    }
  }

  std::cout << program.name << " " << name
            << (GetParam().shards > 1
                    ? ", part " + std::to_string(GetParam().shard + 1) + " of " + std::to_string(GetParam().shards)
                    : std::string())
            << ": " << counts.files << " ragged old files fitting whole new records, " << counts.refused << " refused, "
            << counts.convertedAgain << " converted, " << counts.skipped << " passed over as new, " << counts.other
            << " neither; " << readAsNew << " read as valid new records by the tables";
  if (newAlike != 0) std::cout << "; the one 0.19 record with a 2-byte part taken for a 0.20 record, and refused";
  std::cout << "\n";
  for (const std::string& example : examples) std::cout << "  " << example << "\n";
  EXPECT_EQ(counts.skipped, 0u);
  EXPECT_EQ(counts.other, 0u);
  EXPECT_EQ(counts.refused + counts.convertedAgain, counts.files);
}

INSTANTIATE_TEST_SUITE_P(EveryDataFile, RaggedOldFileSweep, testing::ValuesIn(raggedCases()), raggedCaseName);

// 3. A finished game whose mail file the game has emptied and whose drinks file holds less than one
// record of either layout, run again twice with DATA taking no new file: each run touches no file,
// passes over every data file and ends as a clean run.

TEST(FinishedGameRerun, TouchesNoFileInAReadOnlyDataDirectory) {
  const ProgramUnderTest& converter = theConverter();
  GameFiles finished = convertedGame(converter, 2);
  finished.at("DATA\\MAIL.DAT").clear();
  finished.at("DATA\\DRINKS.DAT").resize(100);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run) + " over the finished game");
    const RunOutcome again = runWholeProgram(converter, finished, DiskSetup{.readOnlyDirectory = "DATA"});
    EXPECT_EQ(again.status, 0) << again.text;
    EXPECT_EQ(differences(finished, again.files), "");
    for (const TracedOperation& op : again.operations) {
      const bool touches = op.op == DiskOp::Create || op.op == DiskOp::Write || op.op == DiskOp::Reserve ||
                           op.op == DiskOp::Erase || op.op == DiskOp::Rename;
      EXPECT_FALSE(touches) << diskOpName(op.op) << " " << op.file;
    }
    for (const DataFile& file : play::converterFiles()) {
      EXPECT_TRUE(shows(again, std::string(file.name) + " is already in 0.18 format. Skipped.\n")) << file.name;
    }
    EXPECT_FALSE(shows(again, "Converting "));
    EXPECT_FALSE(shows(again, kNothingChanged));
    EXPECT_TRUE(shows(again, "\nDONE!\nYou should view the file README!, before doing anything else.\n"));
    finished = again.files;
  }
}

}  // namespace
}  // namespace quorvex::reliability
