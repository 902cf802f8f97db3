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
#include "engine/version_stamp.h"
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
  std::int32_t linesAdded = 0;  // to a file that takes every insertion
  std::vector<ConfigLine> marks;
};
ConfigRule configRuleOf(const ProgramPlan& plan);

// How the run came to the game's version, which decides what it converts: a game has one version, and
// a run commits every file of it together.
enum class VersionFrom {
  Stamp,          // QUORVEX.VER says it
  Declared,       // --game-version says it
  Files,          // every file that can tell says it, and one at least can
  FilesDisagree,  // some files tell one version and some the other
  NoneTells,      // no file can tell it
  NothingTells,   // no file can, and none needs to: no configuration, no file in doubt
  OtherVersion,   // a data file holds records of another version: the game is none of this program's
  StampRefused,   // QUORVEX.VER names another version, or is no stamp that can be read
};

struct GameJudgement {
  VersionFrom from = VersionFrom::NoneTells;
  bool isNew = false;  // Stamp, Declared, Files: the game is of the new version already
  std::string version;  // Stamp, Declared, Files: the game's version; StampRefused: what the stamp says
  // The files that tell each version, as the check names them.
  std::vector<std::string_view> oldWitnesses;
  std::vector<std::string_view> newWitnesses;
  // Whether the judgement leaves the run something to go by.
  bool decided() const {
    return from == VersionFrom::Stamp || from == VersionFrom::Declared || from == VersionFrom::Files;
  }
};

// What the run does with QUORVEX.CFG.
enum class ConfigAction {
  NotThere,          // it is not there (or does not open): nothing
  Convert,           // it gets the new options: the game is old
  AlreadyConverted,  // it holds them: the game is new
  NotDecided,        // the game's version is not known: the run does not go ahead
};

// The whole game as the look found it: its stamp, every data file of the plan, in the plan's order,
// and the configuration file, looked up once here for the run and the check alike.
struct GameLook {
  StampLook stamp;
  std::string declaredVersion;  // --game-version, or empty
  std::vector<LookedAtFile> files;
  ConfigRule configRule;
  ConfigLook config;
  GameJudgement judgement;
  ConfigAction configAction = ConfigAction::NotThere;
};

// What the configuration's own lines tell of its version: the new one where they read as the update
// writes its fixed lines, the old one where it has too few lines to be a file the update wrote.
enum class ConfigTells { Nothing, Old, New };
ConfigTells configTells(const GameLook& look);

// Looks at the stamp, then at every file, and judges the game's version: `declaredVersion` (one of
// the plan's two, or empty) goes before the stamp.
GameLook lookAtGame(Disk& disk, const ProgramPlan& plan, std::string_view declaredVersion = {});
// The line of a refused record: "Record 3 of DATA\USERS.DAT holds -1 in byte_0063, outside 0..9."
std::string refusalLine(std::uint64_t record, std::string_view name, const RangeViolation& refusal);

// The line (or two) of one file's problem, for a file of another version, a refused record, a file
// whose layout cannot be told or a failed read; nothing for another file. A file in doubt is told
// against what the game's version was found to be, with the way forward.
void reportFileProblem(Console& console, const LookedAtFile& file, const GameJudgement& judgement);

// Writes `text` in `colour`, broken at blanks into lines of at most 80 columns.
void writeWrapped(Console& console, Colour colour, std::string_view text);

// The line of the configuration's problem, if it has one (it does not open, a failed read, too few
// lines for the options it is to get); gives whether it had one.
bool reportConfigProblem(Console& console, const GameLook& look);

// The end of a run that stopped before changing anything: a blank line, "Nothing was changed." in
// LightRed, the final key, and exit status 1. After the commit of an interrupted run was finished or
// taken back first (`changedFirst`), the line is "Nothing more was changed.": that much did change.
int endWithNothingChanged(Console& console, bool changedFirst = false);
// The line that says so.
std::string_view nothingChangedLine(bool changedFirst);

// "<name> is already in <version> format. Skipped.", in place of a file's progress line.
void reportAlreadyConverted(Console& console, std::string_view name, std::string_view version);

// Whether the run would change a data file: one of the old layout, or one of which the pass writes a
// record whatever it holds.
bool leftToConvert(const LookedAtFile& file);

// Whether a run has something left to convert: a data file, or the configuration.
bool somethingLeftToConvert(const GameLook& look);

// Marks the files of every version to be passed over: always in a game that is new already, otherwise
// when nothing else is left to convert.
void passOverFilesOfEveryVersion(GameLook& look);

}  // namespace quorvex
