/*
 * Looks for whatever would stop a run, prints what it finds and turns the result into an exit
 * status. checkProgram first deals with a commit record left on the disk, then with the directory
 * itself, and only then assesses the game's files. checkAnswers adds the option answers and hands
 * back a reason when they would stop the run. A refused record or a wrong directory ends the check
 * at once, while later problems are held back until the findings and answers have been shown.
 */
#include "engine/program_run.h"

#include <optional>
#include <string>

#include "engine/commit.h"
#include "engine/game_assessment.h"
#include "engine/own_record.h"
#include "engine/game_directory.h"
#include "engine/option_answers.h"
#include "toolkit/output.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {

// What the run would write for each option, from --answers and --defaults, and whether --save-answers
// could take its file. Gives the reason the run could not go ahead, or nothing.
std::optional<std::string> checkAnswers(Host& host, const ProgramPlan& plan, const RunSettings& settings) {
  Console& console = host.console;
  if (!settings.answersFile.empty() || settings.defaults) {
    PresetAnswers preset;
    if (!settings.answersFile.empty()) {
      std::optional<PresetAnswers> read = readAnswersFile(host, settings.answersFile, plan.options, settings.defaults);
      if (!read) return "the answers in " + visibleText(settings.answersFile) + " are refused";
      preset = std::move(*read);
    }
    // Set after the file is read, because the move above replaces the whole preset; without an
    // answers file this is the only thing set in it.
    preset.defaults = settings.defaults;
    writeLineColored(console, Colour::White, "What the run would write for each option:");
    for (const OptionInsertion& insertion : plan.options) {
      for (const OptionQuestion& question : insertion.questions) {
        if (question.kind == AnswerKind::Fixed) continue;
        writeColored(console, Colour::LightGray, " Option " + plainNumberText(question.option) + ": ");
        const std::optional<std::string> given = preset.answerFor(question);
        // A question that the preset cannot answer is no obstacle: it is listed as left to the
        // operator, and the loop goes on.
        if (!given) {
          writeLineColored(console, Colour::Green, "asked at the run");
          continue;
        }
        const OptionAnswer answer = answerFromLine(question, *given);
        // An answer that carries no value of its own is shown as the question's value.
        writeColored(console, Colour::LightCyan, visibleText(answer.value.value_or(question.value)));
        writeLineColored(console, Colour::Green,
                         preset.values.count(question.option) != 0 ? " (from the answers)" : " (the default)");
      }
    }
  }
  // Stands outside the block above, so the place is checked even when no answers were given
  // beforehand. A refused answers file has already returned by here.
  if (!settings.saveAnswersFile.empty()) {
    writeColored(console, Colour::LightCyan, visibleText(settings.saveAnswersFile));
    if (const std::optional<std::string> refusal = savedAnswersRefusal(host.disk, settings.saveAnswersFile)) {
      writeLineColored(console, Colour::LightRed, " " + *refusal + ".");
      return visibleText(settings.saveAnswersFile) + " cannot take the answers";
    }
    writeLineColored(console, Colour::Green, ": the run keeps its answers there.");
  }
  return std::nullopt;
}

}  // namespace

int checkProgram(Host& host, const ProgramPlan& plan, const RunSettings& settings) {
  Console& console = host.console;
  writeLineColored(console, Colour::White,
                   "What a run from " + std::string(plan.oldVersion) + " to " + std::string(plan.newVersion) +
                       " would do here. This check changes nothing.");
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
  if (!looksLikeGameDirectory(host.disk)) {
    reportNotAGameDirectory(console, settings);
    writeBlankLine(console);
    writeLineColored(console, Colour::LightRed, "The run cannot go ahead: this is no game's directory.");
    return 1;
  }
  const Assessment assessment = assessGame(host, plan, settings.backupDirectory, settings.gameVersion);
  for (const auto& finding : assessment.findings) finding->text.showOn(console);
  // Called before either verdict, so that the answers are listed even when the assessment already
  // rules the run out. A reason found here is told ahead of the assessment's own.
  const std::optional<std::string> answersReason = checkAnswers(host, plan, settings);
  writeBlankLine(console);
  if (answersReason) {
    writeLineColored(console, Colour::LightRed, "The run cannot go ahead: " + *answersReason + ".");
    return 1;
  }
  if (!assessment.canGoAhead()) {
    // Only the first reason goes into the verdict line.
    writeLineColored(console, Colour::LightRed, "The run cannot go ahead: " + assessment.reasons.front() + ".");
    return 1;
  }
  // Having nothing to convert is no failure: both lines end in status 0.
  writeLineColored(console, Colour::Green,
                   assessment.somethingToConvert ? "The run can go ahead." : "There is nothing to convert.");
  tellLaterProgram(console, plan, assessment);
  return 0;
}

}  // namespace quorvex
