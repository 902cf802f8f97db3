#include "engine/program_run.h"

#include <string>

#include "engine/commit.h"
#include "engine/game_assessment.h"
#include "engine/own_record.h"
#include "toolkit/output.h"

namespace quorvex {

int checkProgram(Host& host, const ProgramPlan& plan, const RunSettings& settings) {
  Console& console = host.console;
  writeLineColored(console, Colour::White,
                   "What a run from " + std::string(plan.oldVersion) + " to " + std::string(plan.newVersion) +
                       " would do with this game. This check changes nothing.");
  writeBlankLine(console);
  // A commit that a crash cut short is finished by the run before it looks; what follows is the game
  // as it stands now.
  if (commitRecorded(host.disk)) {
    // A record the run would refuse stops it before anything else, so the check stops there too.
    if (const std::string refusal = refusedCommitRecord(host.disk, plan); !refusal.empty()) {
      tellRecordRefused(console, kCommitRecord, refusal);
      writeBlankLine(console);
      writeLineColored(console, Colour::LightRed,
                       "The run cannot go ahead: " + recordRefusedReason(kCommitRecord, refusal) + ".");
      return 1;
    }
    writeColored(console, Colour::LightCyan, kCommitRecord);
    writeLineColored(console, Colour::White,
                     " records changes of an interrupted run: a run puts them in place first, then looks again.");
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
  return 0;
}

}  // namespace quorvex
