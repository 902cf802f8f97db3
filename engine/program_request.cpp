/*
 * Chooses between restoring a backup and working on the game, for both the run and the check; a
 * named restore wins, and the other settings of the line are then not passed on.
 */
#include "engine/program_request.h"

#include "engine/program_run.h"
#include "engine/restore.h"

namespace quorvex {

namespace {

// Works on its own copy, so fields not assigned here keep what the caller set.
RunSettings withRequest(RunSettings settings, const ProgramRequest& request) {
  settings.backupDirectory = request.line.backup;
  settings.programName = request.name;
  settings.gameDirectory = request.line.directory;
  settings.answersFile = request.line.answers;
  settings.defaults = request.line.defaults;
  settings.saveAnswersFile = request.line.saveAnswers;
  settings.gameVersion = request.line.gameVersion;
  return settings;
}

}  // namespace

int runAsRequested(Host& host, const ProgramPlan& plan, const ProgramRequest& request, RunSettings settings) {
  if (!request.line.restore.empty()) return restoreProgram(host, plan, request.line.restore);
  return runProgram(host, plan, withRequest(std::move(settings), request));
}

int checkAsRequested(Host& host, const ProgramPlan& plan, const ProgramRequest& request) {
  if (!request.line.restore.empty()) return checkRestore(host, plan, request.line.restore);
  // The check starts from default settings, as its caller passes none.
  return checkProgram(host, plan, withRequest({}, request));
}

}  // namespace quorvex
