// The data files that each program converts, one entry a file: its layouts as the run looks at
// them, valid old records from the sample maker, their conversion by the program's own record
// conversions, and the changes a game makes to converted records as it is played.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_look.h"
#include "engine/program_plan.h"
#include "records/game_files.h"
#include "reliability/whole_run.h"

namespace quorvex::reliability {

struct DataFileUnderTest {
  std::string name;  // "converter_PLMARKET", for a test's parameter
  const ProgramUnderTest* program;
  DataFileNames file;
  DataFileLayouts layouts;  // as the program's run looks at the file
  const DataFileRow* row;   // the file's row in the program's plan
  // `count` valid records of the old layout, one after another, made from `seed`.
  Bytes (*oldRecords)(std::uint64_t seed, std::size_t count);
  // Every record of a file of new records changed as play changes it: every field the game sets
  // given another valid value (numbers, texts within capacity with any bytes behind them, ranged
  // fields within range, other date texts, another code text), reserved bytes left zero.
  void (*play)(Bytes& newRecords, std::uint64_t seed);

  // A file of whole old records as the program's pass converts it: record by record through one
  // output record that starts at zero, a player file's codes drawn from the start.
  Bytes convert(const Bytes& oldRecords) const;
};

// The converter's data files in the order of its run, then the upgrader's, from their plans.
const std::vector<DataFileUnderTest>& dataFilesUnderTest();

// The installation after a game has been played on it since the program converted it: every record
// of every data file the program converts, changed by play.
GameFiles playedSince(const ProgramUnderTest& program, GameFiles converted, std::uint64_t seed);

}  // namespace quorvex::reliability
