#include "upgrader/upgrader_run.h"

#include "engine/program_run.h"
#include "upgrader/upgrader_plan.h"

namespace quorvex {

int runUpgrader(Host& host, const RunSettings& settings) { return runProgram(host, upgraderPlan(), settings); }

int checkUpgrader(Host& host) { return checkProgram(host, upgraderPlan()); }

}  // namespace quorvex
