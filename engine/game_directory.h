// Whether the program was started where a game is, and one it takes: the operator who starts it in a
// home directory, or inside DATA, is told so before the first question, with the way to name the
// game's directory; one who starts it on a game it has nothing for, which program is the next.
#pragma once

#include "engine/game_assessment.h"
#include "engine/program_plan.h"
#include "engine/run_settings.h"
#include "toolkit/console.h"
#include "toolkit/disk.h"

namespace quorvex {

// False only where the directory holds neither QUORVEX.CFG nor DATA, nor a commit record of an
// interrupted run: a name that cannot be looked at counts as there, and the look that follows tells
// what it is.
bool looksLikeGameDirectory(Disk& disk);

// The two lines that say the directory is no game's, and how to give the game's: in the game's
// directory, or with -C DIR.
void reportNotAGameDirectory(Console& console, const RunSettings& settings);

// For a game whose every file is new already, with nothing to convert: the line that names the
// program that takes such a game on, where there is one.
void tellLaterProgram(Console& console, const ProgramPlan& plan, const Assessment& assessment);

}  // namespace quorvex
