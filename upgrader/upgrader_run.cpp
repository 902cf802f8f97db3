/*
 * Ties the upgrader's one plan to the engine's run, check and restore functions, so that all four
 * work from the same description. The engine's status goes back to the caller unchanged.
 */
#include "upgrader/upgrader_run.h"

#include "engine/program_run.h"
#include "engine/restore.h"
#include "upgrader/upgrader_plan.h"

namespace quorvex {

int runUpgrader(Host& host, const RunSettings& settings) { return runProgram(host, upgraderPlan(), settings); }

int checkUpgrader(Host& host, const RunSettings& settings) { return checkProgram(host, upgraderPlan(), settings); }

int restoreUpgrader(Host& host, std::string_view directory) { return restoreProgram(host, upgraderPlan(), directory); }

int checkUpgraderRestore(Host& host, std::string_view directory) {
  return checkRestore(host, upgraderPlan(), directory);
}

}  // namespace quorvex
