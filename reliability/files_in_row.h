// Data files taken through the data-file pass one after the other, as a run takes them: one pair of
// run buffers, one code generator and one source of dates for all of them, on the test disk, with a
// clock that turns to the next day at a chosen reading. The crafted records table and the fuzz target
// of the pass's forms compare what the forms of the pass make of the same files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/convert_data_file.h"
#include "engine/run_settings.h"
#include "reliability/game_files.h"

namespace quorvex::reliability {

struct FilesInRow {
  const quorvex::RecordKind* kind;
  PassForm form = PassForm::Section;
  bool atLeastOneRecord = false;
  bool drawsCodes = false;
  std::vector<std::pair<std::string, Bytes>> files;  // by DOS name, in the order of the run
};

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
