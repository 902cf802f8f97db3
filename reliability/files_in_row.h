// Data files taken through the data-file pass one after the other, as a run takes them: one carried
// output record, one code generator and one source of dates for all of them, on the test disk, with a
// clock that turns to the next day at a chosen reading. The crafted records table and the fuzz target
// of the pass's forms compare what the forms of the pass make of the same files.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/convert_data_file.h"
#include "engine/program_plan.h"
#include "engine/run_settings.h"
#include "reliability/game_files.h"

namespace quorvex::reliability {

struct FilesInRow {
  const DataFileRow* row;  // the plan's row whose conversion and form every file takes
  std::vector<std::pair<std::string, Bytes>> files;  // by DOS name, in the order of the run
};

// The row of the data file `name` in a program's plan.
const DataFileRow& rowOf(const ProgramPlan& plan, std::string_view name);

// Everything a row of passes leaves that a form of the pass could change.
struct RowOutcome {
  GameFiles files;
  std::string transcript;
  Bytes output;  // the run's output record after the last file
  RandomGenerator codes;
  int clockReadings = 0;
};

// The clock shows 9 March 2031 up to its reading `clockTurn` (from 0), the 10th from then on.
RowOutcome convertInRow(const FilesInRow& row, const RunSettings& settings, int clockTurn);

// What differs between two outcomes, one line each, or nothing when they are the same.
std::string outcomeDifference(const RowOutcome& expected, const RowOutcome& actual);

}  // namespace quorvex::reliability
