// A program's run and check as its command line asks for them: the run (with its backup, where
// --backup names one), the restore of --restore, or the check of either.
#pragma once

#include "engine/program_plan.h"
#include "engine/run_settings.h"
#include "toolkit/host.h"
#include "toolkit/program_main.h"

namespace quorvex {

// `settings` holds what the program itself sets (its partner threads); the request adds the rest.
int runAsRequested(Host& host, const ProgramPlan& plan, const ProgramRequest& request, RunSettings settings);
int checkAsRequested(Host& host, const ProgramPlan& plan, const ProgramRequest& request);

}  // namespace quorvex
