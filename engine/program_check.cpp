#include "engine/program_run.h"

#include <string>

#include "engine/commit.h"
#include "engine/game_assessment.h"
#include "engine/game_directory.h"
#include "toolkit/output.h"

namespace quorvex {

int checkProgram(Host& host, const ProgramPlan& plan, const RunSettings& settings) {
  Console& console = host.console;
  writeLineColored(console, Colour::White,
                   "What a run from " + std::string(plan.oldVersion) + " to " + std::string(plan.newVersion) +
                       " would do here. This check changes nothing.");
  writeBlankLine(console);
  // A commit that a crash cut short is finished by the run before it looks; what follows is the game
  // as it stands now.
  if (commitRecorded(host.disk)) {
    writeColored(console, Colour::LightCyan, kCommitRecord);
    writeLineColored(console, Colour::White,
                     " records changes of an interrupted run: a run puts them in place first, then looks again.");
  }
  if (!looksLikeGameDirectory(host.disk)) {
    reportNotAGameDirectory(console, settings);
    writeBlankLine(console);
    writeLineColored(console, Colour::LightRed, "The run cannot go ahead: this is no game's directory.");
    return 1;
  }
  const Assessment assessment = assessGame(host, plan, settings.backupDirectory);
  for (const auto& finding : assessment.findings) finding->text.showOn(console);
  writeBlankLine(console);
  if (!assessment.canGoAhead()) {
    writeLineColored(console, Colour::LightRed, "The run cannot go ahead: " + assessment.reasons.front() + ".");
    return 1;
  }
  writeLineColored(console, Colour::Green,
                   assessment.somethingToConvert ? "The run can go ahead." : "There is nothing to convert.");
  tellLaterProgram(console, plan, assessment);
  return 0;
}

}  // namespace quorvex
