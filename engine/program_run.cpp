#include "engine/program_run.h"

#include "engine/config_update.h"
#include "engine/data_files_step.h"
#include "engine/run_look.h"
#include "engine/run_steps.h"
#include "toolkit/output.h"

namespace quorvex {

namespace {

// The configuration update, as the look found QUORVEX.CFG. Gives false when the run must end with
// the failure verdict.
bool updateConfigAsFound(Host& host, const ProgramPlan& plan, const GameLook& look, const DataFilesOutcome& data) {
  Console& console = host.console;
  if (look.config.presence != FilePresence::Present) {
    reportNotFound(console, kConfigFile);
    // A configuration that is there but will not open keeps its old options: that is a failure.
    return look.config.presence == FilePresence::Missing;
  }
  if (look.configTells) {
    if (!look.config.marked) return runConfigUpdate(host, plan.newVersion, plan.options);
    reportAlreadyConverted(console, kConfigFile, plan.newVersion);
    return true;
  }
  // QUORVEX.CFG cannot show whether it holds the new options: they go in with the run that converts
  // the last data records still of the old version, and only then, so that no later run adds them
  // twice. A run that leaves a file with records unconverted leaves them to the run that converts it.
  if (data.convertedRecords && !data.oldRecordsLeft) return runConfigUpdate(host, plan.newVersion, plan.options);
  writeColored(console, Colour::LightCyan, kConfigFile);
  writeLineColored(console, Colour::LightRed, " left as it is: check " + optionsNamed(plan.options) + ".");
  return false;
}

}  // namespace

int runProgram(Host& host, const ProgramPlan& plan, const RunSettings& settings) {
  Console& console = host.console;
  showStartScreen(console, plan.title, plan.oldVersion, plan.newVersion);
  if (!confirmRun(console, plan.intro, listedFiles(plan))) return 0;

  // Every file is looked at before anything changes; a file that cannot be converted stops the run
  // here, with the installation exactly as it was.
  GameLook look = lookAtGame(host.disk, plan);
  if (reportProblems(console, look)) return endWithNothingChanged(console);
  passOverFilesOfEveryVersion(look);

  // Over a finished game the stale files are the live game's own (the node list above all): the
  // clean-up is for a game that still has something of the old version in it.
  bool failed = false;
  if (!plan.staleFiles.empty() && somethingLeftToConvert(look)) failed = !deleteStaleFiles(host, plan.staleFiles);
  const DataFilesOutcome data = convertDataFiles(host, plan, look.files, settings);
  if (data.failed) failed = true;
  // The game's other data files: this version leaves them as they are, but the operator is told which
  // ones are missing. One that will not open changes nothing this run does.
  for (const DataFileNames& file : plan.alsoLookedFor) reportIfNotFound(host, file.data);
  if (!updateConfigAsFound(host, plan, look, data)) failed = true;
  return finishRun(console, failed);
}

}  // namespace quorvex
