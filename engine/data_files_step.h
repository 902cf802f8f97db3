// The data files of a run, in the plan's order, each as the look found it: passed over, reported as
// not found, or converted through the data-file pass, with the run's codes and dates and the output
// record its file carries on, into a new file beside it that the run's commit puts in place.
#pragma once

#include <span>

#include "engine/commit.h"
#include "engine/program_plan.h"
#include "engine/run_look.h"
#include "engine/run_settings.h"
#include "toolkit/host.h"

namespace quorvex {

// Gives false when a pass met a failure and left its file as it was: the run then commits nothing.
bool prepareDataFiles(Host& host, const ProgramPlan& plan, std::span<const LookedAtFile> files,
                      const RunSettings& settings, Commit& commit);

}  // namespace quorvex
