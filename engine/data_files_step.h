// The data files of a run, in the plan's order, each as the look found it: passed over, reported as
// not found, or converted through the data-file pass with the run's codes and dates and the output
// record its file carries on.
#pragma once

#include <span>

#include "engine/program_plan.h"
#include "engine/run_look.h"
#include "engine/run_settings.h"
#include "toolkit/host.h"

namespace quorvex {

// What the data files of a run came to.
struct DataFilesOutcome {
  // A pass met a failure, a file would not open or was held back, or the last file of the player form
  // is not there.
  bool failed = false;
  bool convertedRecords = false;  // a file with records was converted in this run
  // A file with records is still of the old layout after its pass failed, or a file would not open:
  // a later run will convert it.
  bool oldRecordsLeft = false;
};

DataFilesOutcome convertDataFiles(Host& host, const ProgramPlan& plan, std::span<const LookedAtFile> files,
                                  const RunSettings& settings);

}  // namespace quorvex
