// The run and the check of a program, over its plan: what both programs do, written once.
#pragma once

#include "engine/program_plan.h"
#include "engine/run_settings.h"
#include "toolkit/host.h"

namespace quorvex {

// The whole run: the start screen and the confirmation, the look at every file before anything
// changes, the clean-up, the data files in the plan's order, the files only looked for, the
// configuration update, the verdict and the final key. Gives the exit status.
int runProgram(Host& host, const ProgramPlan& plan, const RunSettings& settings = {});

// The check: what a run would do with the game, file by file, with nothing changed (with
// settings.backupDirectory, what its backup would be). Gives the exit status: 0 when the run can go
// ahead or there is nothing to convert, 1 when it cannot go ahead.
int checkProgram(Host& host, const ProgramPlan& plan, const RunSettings& settings = {});

}  // namespace quorvex
