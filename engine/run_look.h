// The look of a run before it changes anything, as the run uses it: the files it would convert with
// what the look found in each, the problems that stop it, and how much is left to do.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/file_look.h"
#include "records/game_files.h"
#include "toolkit/console.h"
#include "toolkit/disk.h"

namespace quorvex {

// A data file the run would convert: its names, its layouts, and what the look found in it.
struct LookedAtFile {
  DataFileNames names;
  DataFileLayouts layouts;
  DataFileLook look;
  // A file of every version (empty, or shorter than a record) in a run that has nothing else to
  // convert: it is passed over, so that a run over a finished game touches no file at all.
  bool passedOver = false;
};

// Looks at each file in turn.
void lookAtFiles(Disk& disk, std::span<LookedAtFile> files);

// What the configuration file must hold for the run to place every new option: at least
// `linesNeeded` lines, and (where a version can tell) the lines that show the options are in it.
struct ConfigRule {
  std::string_view version;  // "0.18"
  std::int32_t linesNeeded = 0;
  std::span<const ConfigLine> marks;
};

// Writes a line for each problem that the look found, in the order of the files and the
// configuration last: a file of another version (with what to do about it), a refused record, a
// file that could not be read, a configuration too short for the new options. Gives whether there
// was one.
bool reportProblems(Console& console, std::span<const LookedAtFile> files, const ConfigLook& config,
                    const ConfigRule& rule);

// The line (or two) of one file's problem, for a file of another version, a refused record or a
// failed read; nothing for another file.
void reportFileProblem(Console& console, const LookedAtFile& file);

// The line of the configuration's problem, if it has one (a failed read, too few lines for the
// rule); gives whether it had one.
bool reportConfigProblem(Console& console, const ConfigLook& config, const ConfigRule& rule);

// The end of a run that stopped before changing anything: a blank line, "Nothing was changed." in
// LightRed, the final key, and exit status 1.
int endWithNothingChanged(Console& console);

// "<name> is already in <version> format. Skipped.", in place of a file's progress line.
void reportAlreadyConverted(Console& console, std::string_view name, std::string_view version);

// Whether the run would change a data file: one of the old layout, or one of which the pass writes a
// record whatever it holds.
bool leftToConvert(const LookedAtFile& file);

// Whether a run has something left to convert: a data file, or the configuration when its look can
// tell.
bool somethingLeftToConvert(std::span<const LookedAtFile> files, const ConfigLook* config);

// Whether a run has nothing left to convert and found something converted already: the files, and
// the configuration when its look can tell.
bool onlyConvertedFilesLeft(std::span<const LookedAtFile> files, const ConfigLook* config);

// Marks the files of every version to be passed over when nothing else is left to convert.
void passOverFilesOfEveryVersion(std::span<LookedAtFile> files, const ConfigLook* config);

}  // namespace quorvex
