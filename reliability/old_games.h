// Games of a program's old version made from the layout tables of play_changes alone, for the sweeps
// that must not share their inputs with the programs' own checks.
#pragma once

#include <cstddef>
#include <vector>

#include "reliability/play_changes.h"
#include "reliability/whole_run.h"

namespace quorvex::reliability {

// The program's data files by the layout tables, in the order of its run.
const std::vector<play::DataFile>& tableFilesOf(const ProgramUnderTest& program);

// A configuration of `lines` lines, one option value a line.
Bytes configOfLines(int lines);

// A game of the program's old version: `count` valid records in every data file (the King file one)
// and a configuration of `configLines` lines; with `sectionFiles`, the upgrader's game also has the
// section files of 0.19, which it only looks for.
GameFiles tableOldGame(const ProgramUnderTest& program, std::size_t count, play::Random& random, int configLines,
                       bool sectionFiles = true);

}  // namespace quorvex::reliability
