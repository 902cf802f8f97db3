#include "engine/program_run.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/backup.h"
#include "engine/backup_names.h"
#include "engine/commit.h"
#include "engine/config_update.h"
#include "engine/data_files_step.h"
#include "engine/game_assessment.h"
#include "engine/game_directory.h"
#include "engine/option_answers.h"
#include "engine/run_look.h"
#include "engine/run_steps.h"
#include "engine/version_stamp.h"
#include "toolkit/command_line.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/file_checks.h"
#include "toolkit/interrupted_run.h"
#include "toolkit/output.h"
#include "toolkit/prompts.h"

namespace quorvex {

namespace {

// The end of a run that could not finish an earlier run's commit: its line has said why.
int endWithCommitUnfinished(Console& console) {
  writeBlankLine(console);
  pressAKey(console);
  return 1;
}

// What the run does with QUORVEX.CFG, as the look decided it: the update goes into the commit. Gives
// false when the run must end with the failure verdict.
bool prepareConfig(Host& host, const ProgramPlan& plan, const GameLook& look, const PresetAnswers& preset,
                   Commit& commit, std::vector<ConfigInsertion>& answered) {
  Console& console = host.console;
  switch (look.configAction) {
    case ConfigAction::NotThere:
      reportNotFound(console, kConfigFile);
      return true;
    case ConfigAction::AlreadyConverted:
      reportAlreadyConverted(console, kConfigFile, plan.newVersion);
      return true;
    case ConfigAction::NotDecided:
      // The look refuses a game whose version it cannot tell: the run never comes here with one.
      return false;
    case ConfigAction::Convert:
      break;
  }
  PreparedConfig prepared = prepareConfigUpdate(host, plan.newVersion, plan.options, preset);
  commit.replace(std::move(prepared.replacement));
  answered = std::move(prepared.insertions);
  return prepared.complete;
}

// Everything up to the commit: the clean-up's lines, each data file's new file, the questions and
// TEMP.CFG, each written whole and durable beside the file it replaces. Nothing of the game changes
// here; a failure, or answers that run out, leave it exactly as it was.
enum class Prepared { Everything, Failed };

// The answers given beforehand, and those the questions took.
struct RunAnswers {
  PresetAnswers preset;
  std::vector<ConfigInsertion> taken;
};

Prepared prepare(Host& host, const ProgramPlan& plan, const RunSettings& settings, const Assessment& assessment,
                 Commit& commit, bool& failedVerdict, RunAnswers& answers) {
  for (std::string_view name : assessment.staleFiles) {
    reportStaleFile(host.console, name);
    commit.deleteFile(name);
  }
  if (!prepareDataFiles(host, plan, assessment.look.files, settings, commit)) return Prepared::Failed;
  // The game's other data files: this version leaves them as they are, but the operator is told which
  // ones are missing.
  for (const DataFileNames& file : plan.alsoLookedFor) reportIfNotFound(host, file.data);
  if (!prepareConfig(host, plan, assessment.look, answers.preset, commit, answers.taken)) failedVerdict = true;
  // The stamp goes in with the rest, so that it says the game is new exactly when the game is.
  if (!commit.empty() && writesStamp(assessment.look)) {
    const VersionStamp stamp = stampOf(assessment, plan, stampingProgram(plan), host.clock.today());
    commit.replace(prepareStamp(host, stamp));
  }
  return Prepared::Everything;
}

// The command that puts a backup back, as the operator would type it where the run was started.
std::string restoreCommand(const ProgramPlan& plan, const RunSettings& settings) {
  std::string program = settings.programName;
  if (program.empty()) program = installedNameOf(plan);
  if (!settings.gameDirectory.empty()) program += " -C " + shellWord(settings.gameDirectory);
  return program + " --restore=" + shellWord(settings.backupDirectory);
}

// The answers of --answers and --defaults, the file read whole, and the place of --save-answers,
// before the confirmation: a wrong line or a taken place stops the run before anything changes.
bool takeAnswersBeforehand(Host& host, const ProgramPlan& plan, const RunSettings& settings, RunAnswers& answers) {
  if (!settings.answersFile.empty()) {
    std::optional<PresetAnswers> read = readAnswersFile(host, settings.answersFile, plan.options, settings.defaults);
    if (!read) return false;
    answers.preset = std::move(*read);
  }
  answers.preset.defaults = settings.defaults;
  if (!settings.saveAnswersFile.empty()) {
    if (const std::optional<std::string> refusal = savedAnswersRefusal(host.disk, settings.saveAnswersFile)) {
      writeColored(host.console, Colour::LightCyan, visibleText(settings.saveAnswersFile));
      writeLineColored(host.console, Colour::LightRed, " " + *refusal + ".");
      return false;
    }
  }
  return true;
}

// The line of a run with --backup that changed nothing, and so kept nothing: true of the directory as
// it is, which may hold the backup of an earlier run (one this run finished among them).
void tellNothingKept(Host& host, std::string_view directory) {
  host.disk.placeOutside(directory);
  const bool holdsBackup = checkFile(host.disk, outsideName(kBackupList)) == FilePresence::Present;
  writeColored(host.console, Colour::LightCyan, directory);
  writeLineColored(host.console, Colour::Green,
                   holdsBackup ? " holds the backup of an earlier run; this run changed nothing."
                               : " holds no backup: the run changed nothing.");
  writeBlankLine(host.console);
}

// The answers the run took, where --save-answers asks for them: false when they could not be written.
bool keepAnswers(Host& host, const ProgramPlan& plan, const RunSettings& settings, const RunAnswers& answers) {
  if (settings.saveAnswersFile.empty()) return true;
  if (answers.taken.empty()) {
    writeColored(host.console, Colour::LightCyan, visibleText(settings.saveAnswersFile));
    writeLineColored(host.console, Colour::Green, " not written: the run asked no questions.");
    writeBlankLine(host.console);
    return true;
  }
  std::string program = settings.programName;
  if (program.empty()) program = std::string(plan.title);
  return saveAnswersFile(host, settings.saveAnswersFile,
                         answersText(program + " " + std::string(plan.oldVersion) + " to " +
                                         std::string(plan.newVersion),
                                     plan.options, answers.taken));
}

int runSteps(Host& host, const ProgramPlan& plan, const RunSettings& settings) {
  Console& console = host.console;
  interrupted_run::runBegins();
  showStartScreen(console, plan.title, plan.oldVersion, plan.newVersion);
  // Started in the wrong directory, the run would find every file missing: it says so at once.
  if (!looksLikeGameDirectory(host.disk)) {
    reportNotAGameDirectory(console, settings);
    return endWithNothingChanged(console);
  }
  RunAnswers answers;
  if (!takeAnswersBeforehand(host, plan, settings, answers)) return endWithNothingChanged(console);
  if (!confirmRun(console, plan.intro, listedFiles(plan))) return 0;

  // An earlier run's commit that a crash cut short is finished before anything else, so that the game
  // is of one version again; without such a record, what an earlier run left of its temporary files
  // goes.
  const RecordedCommit earlier = finishRecordedCommit(host, plan);
  switch (earlier) {
    case RecordedCommit::Unfinished:
      return endWithCommitUnfinished(console);
    case RecordedCommit::Unreadable:
      return endWithNothingChanged(console);
    case RecordedCommit::None:
    case RecordedCommit::Finished:
    case RecordedCommit::Undone:
      break;
  }
  // From here on, a run that stops changes nothing more than the earlier run's commit it finished or
  // took back, and says so.
  const bool changedFirst = earlier == RecordedCommit::Finished || earlier == RecordedCommit::Undone;
  eraseLeftovers(host.disk, temporaryFilesOf(plan));
  if (!eraseBackupLeftovers(host, plan)) return endWithNothingChanged(console, changedFirst);

  // Every file is looked at before anything changes, as the check looks at it: whatever the check
  // names as a reason the run cannot go ahead stops the run here, with the game exactly as it was.
  const Assessment assessment = assessGame(host, plan, settings.backupDirectory, settings.gameVersion);
  if (!assessment.canGoAhead()) {
    reportProblems(console, assessment);
    return endWithNothingChanged(console, changedFirst);
  }

  bool failedVerdict = false;
  // Declared before the commit, so that what it made is taken away only after the commit's own files.
  std::optional<BackupStaging> backup;
  Commit commit(host);
  try {
    if (prepare(host, plan, settings, assessment, commit, failedVerdict, answers) == Prepared::Failed) {
      return endWithNothingChanged(console, changedFirst);
    }
  } catch (const FatalStop& stop) {
    // The commit's temporary files go with it as the stop unwinds; the stop's own line follows.
    if (!endOfAnswers(stop)) {
      console.endOpenLine();
      writeLineColored(console, Colour::LightRed, nothingChangedLine(changedFirst));
    }
    throw;
  }
  // The backup's files get their second names last, once everything else is ready, so that a stop
  // before finds nothing of them to take away.
  if (assessment.backup && !commit.empty()) {
    backup.emplace(host, plan, *assessment.backup);
    if (!backup->stage(commit)) return endWithNothingChanged(console, changedFirst);
    if (!assessment.backupOutlivesRestart) {
      writeWrapped(console, Colour::White, backupLostOnRestart(settings.backupDirectory));
    }
  }
  const Commit::Outcome outcome = commit.run();
  if (outcome == Commit::Outcome::NotBegun || outcome == Commit::Outcome::Undone) {
    return endWithNothingChanged(console, changedFirst);
  }
  if (outcome == Commit::Outcome::Split) failedVerdict = true;
  tellLaterProgram(console, plan, assessment);
  showVerdict(console, failedVerdict);
  if (!settings.backupDirectory.empty()) {
    if (backup && outcome == Commit::Outcome::Committed) {
      tellBackup(console, settings.backupDirectory, restoreCommand(plan, settings), settings.gameDirectory.empty());
    } else if (!backup) {
      tellNothingKept(host, settings.backupDirectory);
    }
  }
  bool answersKept = true;
  if (outcome == Commit::Outcome::Committed) answersKept = keepAnswers(host, plan, settings, answers);
  pressAKey(console);
  return failedVerdict || !answersKept ? 1 : 0;
}

}  // namespace

int runProgram(Host& host, const ProgramPlan& plan, const RunSettings& settings) {
  try {
    return runSteps(host, plan, settings);
  } catch (const RefusedAnswer& refused) {
    return endWithRefusedAnswer(host.console, refused);
  }
}

}  // namespace quorvex
