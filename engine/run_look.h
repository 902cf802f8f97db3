// The look of a run before it changes anything, as the run and the check use it: the files of the
// plan with what the look found in each, the problems that stop the run, how much is left to do, and
// the look's own lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_look.h"
#include "engine/program_plan.h"
#include "records/game_files.h"
#include "toolkit/console.h"
#include "toolkit/disk.h"

namespace quorvex {

// A data file of the plan and what the look found in it.
struct LookedAtFile {
  DataFileRow row;
  DataFileLook look;
  // A file of every version (empty, or shorter than a record) in a run that has nothing else to
  // convert: it is passed over, so that a run over a finished game touches no file at all.
  bool passedOver = false;
};

// What the configuration file must hold for the run to place every new option: at least
// `linesNeeded` lines, and (where the update writes fixed lines) the lines that show the options are
// in it already.
struct ConfigRule {
  std::string_view version;  // "0.18"
  std::int32_t linesNeeded = 0;
  std::vector<ConfigLine> marks;
};
ConfigRule configRuleOf(const ProgramPlan& plan);

// The version of the game's data files as a whole: a run commits every file together, so a game
// has one version, unless an older program or a file put back by hand mixed them.
enum class GameVersion {
  Old,      // some file is left to convert, and none is new
  New,      // some file is new, and none is left to convert
  Mixed,    // both
  Neither,  // no file with records either way (every one empty, short or missing)
};
GameVersion gameVersionOf(std::span<const LookedAtFile> files);

// What the run does with QUORVEX.CFG.
enum class ConfigAction {
  NotThere,          // it is not there (or does not open): nothing
  Convert,           // it gets the new options
  AlreadyConverted,  // it holds them: the game's data files are new, or its own lines show them
  LeftAsItIs,        // it cannot show whether it holds them, and no data file holds records either way
};

// The whole game as the look found it: every data file of the plan, in the plan's order, and the
// configuration file, looked up once here for the run and the check alike.
struct GameLook {
  std::vector<LookedAtFile> files;
  ConfigRule configRule;
  ConfigLook config;
  // Whether the configuration's look can tell that it holds the new options (by the fixed lines the
  // update writes); when it cannot, the game's version decides.
  bool configTells = false;
  ConfigAction configAction = ConfigAction::NotThere;
};

GameLook lookAtGame(Disk& disk, const ProgramPlan& plan);

// Looks at each file in turn.
void lookAtFiles(Disk& disk, std::span<LookedAtFile> files);

// Writes a line for each problem that the look found, in the order of the files and the
// configuration last: a file of another version (with what to do about it), a refused record, a file
// whose layout cannot be told, a file that could not be read, a configuration too short for the new
// options. Gives whether there was one.
bool reportProblems(Console& console, const GameLook& look);

// The line of a refused record: "Record 3 of DATA\USERS.DAT holds -1 in byte_0063, outside 0..9."
std::string refusalLine(std::uint64_t record, std::string_view name, const RangeViolation& refusal);

// The line (or two) of one file's problem, for a file of another version, a refused record, a file
// whose layout cannot be told or a failed read; nothing for another file.
void reportFileProblem(Console& console, const LookedAtFile& file);

// The line of the configuration's problem, if it has one (it does not open, a failed read, too few
// lines for the options it is to get); gives whether it had one.
bool reportConfigProblem(Console& console, const GameLook& look);

// The end of a run that stopped before changing anything: a blank line, "Nothing was changed." in
// LightRed, the final key, and exit status 1.
int endWithNothingChanged(Console& console);

// "<name> is already in <version> format. Skipped.", in place of a file's progress line.
void reportAlreadyConverted(Console& console, std::string_view name, std::string_view version);

// Whether the run would change a data file: one of the old layout, or one of which the pass writes a
// record whatever it holds.
bool leftToConvert(const LookedAtFile& file);

// Whether a run has something left to convert: a data file, or the configuration.
bool somethingLeftToConvert(const GameLook& look);

// Marks the files of every version to be passed over when nothing else is left to convert.
void passOverFilesOfEveryVersion(GameLook& look);

}  // namespace quorvex
