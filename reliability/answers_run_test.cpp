// Whole runs of both programs with their answers given beforehand (--answers=FILE, --defaults,
// --save-answers=FILE) on the test disk: a file answers exactly as the same lines typed, every wrong
// line stops the run before anything changes, and the answers a run saved give the same game again.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/option_answers.h"
#include "reliability/whole_run.h"

namespace quorvex::reliability {
namespace {

const std::string kAnswersFile = "ANSWERS.TXT";
const std::string kSavedFile = "SAVED.TXT";

std::vector<const OptionQuestion*> askedQuestions(const ProgramUnderTest& program) {
  std::vector<const OptionQuestion*> asked;
  for (const OptionInsertion& insertion : program.options()) {
    for (const OptionQuestion& question : insertion.questions) {
      if (question.kind != AnswerKind::Fixed) asked.push_back(&question);
    }
  }
  return asked;
}

// The console of a whole run that types `lines` (option: line) and Enter at every other question.
std::vector<std::string> typedRun(const ProgramUnderTest& program, const std::map<int, std::string>& lines) {
  std::vector<std::string> answers = {"Y"};
  for (const OptionQuestion* question : askedQuestions(program)) {
    const auto line = lines.find(question->option);
    answers.push_back(line == lines.end() ? "" : line->second);
  }
  answers.push_back("");  // the final key
  return answers;
}

std::string fileOf(const std::map<int, std::string>& lines) {
  std::string text = "# given beforehand\n";
  for (const auto& [option, line] : lines) text += std::to_string(option) + "=" + line + "\n";
  return text;
}

GameFiles withFile(GameFiles game, const std::string& name, const std::string& text) {
  game[name] = Bytes(text.begin(), text.end());
  return game;
}

RunSettings answering(bool defaults, std::string save = {}) {
  RunSettings settings;
  settings.answersFile = kAnswersFile;
  settings.defaults = defaults;
  settings.saveAnswersFile = std::move(save);
  return settings;
}

// The run with `lines` in the answers file and --defaults, against the run that types them.
void expectSameAsTyped(const ProgramUnderTest& program, const std::map<int, std::string>& lines) {
  const GameFiles game = smallGame(program);
  const RunOutcome typed = runWholeProgram(program, game, DiskSetup{.answers = typedRun(program, lines)});
  ASSERT_EQ(typed.status, 0) << typed.text;
  const GameFiles withAnswers = withFile(game, kAnswersFile, fileOf(lines));
  const RunOutcome given =
      runWholeProgram(program, withAnswers, DiskSetup{.settings = answering(true), .answers = {{"Y", ""}}});
  EXPECT_EQ(given.status, 0) << given.text;
  EXPECT_EQ(differences(withFile(typed.files, kAnswersFile, fileOf(lines)), given.files), "") << fileOf(lines);
}

class AnswersRunTest : public testing::TestWithParam<const ProgramUnderTest*> {};

std::string programName(const testing::TestParamInfo<const ProgramUnderTest*>& info) { return info.param->name; }

// Every option at the ends of what it takes, together in one file: the lowest, the highest, the
// longest name, and the Y/N answer its default is not.
TEST_P(AnswersRunTest, EachOptionAtTheEndsOfItsRuleWritesWhatTypingItWrites) {
  const ProgramUnderTest& program = *GetParam();
  std::map<int, std::string> low, high;
  for (const OptionQuestion* question : askedQuestions(program)) {
    switch (question->kind) {
      case AnswerKind::Number:
        low[question->option] = std::to_string(question->min);
        high[question->option] = std::to_string(question->max);
        break;
      case AnswerKind::Name:
      case AnswerKind::Colour:
        low[question->option] = " ";
        high[question->option] = std::string(question->capacity, 'W');
        break;
      case AnswerKind::YesNo:
        low[question->option] = question->defaultKey == 'Y' ? "n" : "y";
        high[question->option] = question->defaultKey == 'Y' ? "N" : "Y";
        break;
      case AnswerKind::Fixed:
        break;
    }
  }
  expectSameAsTyped(program, low);
  expectSameAsTyped(program, high);
  expectSameAsTyped(program, {});
}

// Every kind of wrong line, for every option where it applies: the run stops before its
// confirmation with the file's line and the rule, and nothing on the disk has changed.
TEST_P(AnswersRunTest, EveryWrongLineStopsTheRunWithItsLineAndNothingChanged) {
  const ProgramUnderTest& program = *GetParam();
  struct Wrong {
    std::string line;
    std::string said;
  };
  std::vector<Wrong> wrongs = {
      {"no equals sign", "it is no OPTION=VALUE line"},
      {"option=5", "it does not begin with an option number"},
      {"999=1", "option 999 is no question of this program"},
  };
  for (const OptionQuestion* question : askedQuestions(program)) {
    const std::string option = std::to_string(question->option);
    const std::string takes = "option " + option + " takes " + answerRule(*question);
    switch (question->kind) {
      case AnswerKind::Number:
        wrongs.push_back({option + "=" + std::to_string(question->min - 1),
                          takes + ", not " + std::to_string(question->min - 1)});
        wrongs.push_back({option + "=" + std::to_string(question->max + 1), takes + ", not "});
        wrongs.push_back({option + "=5x", takes + ", and \"5x\" is no number"});
        break;
      case AnswerKind::Name:
      case AnswerKind::Colour:
        wrongs.push_back({option + "=" + std::string(question->capacity + 1, 'W'),
                          takes + ", and this one has " + std::to_string(question->capacity + 1)});
        break;
      case AnswerKind::YesNo:
        wrongs.push_back({option + "=yes", takes + ", not \"yes\""});
        wrongs.push_back({option + "= ", takes + ", not \" \""});
        break;
      case AnswerKind::Fixed:
        break;
    }
    wrongs.push_back({option + "=\n" + option + "=", "option " + option + " was given on line 2 already"});
  }
  const GameFiles game = smallGame(program);
  for (const Wrong& wrong : wrongs) {
    SCOPED_TRACE(wrong.line);
    const std::string text = "# given beforehand\r\n" + wrong.line + "\r\n";
    const GameFiles withAnswers = withFile(game, kAnswersFile, text);
    const std::size_t line = wrong.said.find("given on line") != std::string::npos ? 3 : 2;
    const RunOutcome run = runWholeProgram(program, withAnswers, DiskSetup{.settings = answering(false)});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.text.find(kAnswersFile + ", line " + std::to_string(line) + ": " + wrong.said), std::string::npos)
        << run.text;
    EXPECT_EQ(run.text.find("Go ahead"), std::string::npos) << "asked the confirmation";
    EXPECT_TRUE(run.text.ends_with("\nNothing was changed.\n*Press a key*\n"));
    EXPECT_EQ(differences(withAnswers, run.durable), "");
    EXPECT_EQ(differences(withAnswers, run.files), "");
  }
}

// An empty answers file asks every question at the keyboard, the screen exactly that of the run
// without it; with --defaults it asks none, and the game is the one Enter everywhere gives.
TEST_P(AnswersRunTest, AnEmptyFileAsksEveryQuestionAndWithDefaultsNone) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = withFile(smallGame(program), kAnswersFile, "");
  const RunOutcome enter = runWholeProgram(program, game, DiskSetup{.answers = typedRun(program, {})});
  ASSERT_EQ(enter.status, 0) << enter.text;
  const RunOutcome asked =
      runWholeProgram(program, game, DiskSetup{.settings = answering(false), .answers = typedRun(program, {})});
  EXPECT_EQ(asked.status, 0);
  EXPECT_EQ(asked.transcript, enter.transcript);
  EXPECT_EQ(differences(enter.files, asked.files), "");
  const RunOutcome defaults =
      runWholeProgram(program, game, DiskSetup{.settings = answering(true), .answers = {{"Y", ""}}});
  EXPECT_EQ(defaults.status, 0) << defaults.text;
  EXPECT_EQ(differences(enter.files, defaults.files), "");
  EXPECT_FALSE(defaults.unreadAtEnd) << "the run read past its final key";
}

// The answers a typed run took (retries, a name cut to its length and all), saved and given to a
// run on a fresh copy of the same game: the same game byte for byte, the saved file among it.
TEST_P(AnswersRunTest, TheSavedAnswersGiveTheSameGameOnAFreshCopy) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = smallGame(program);
  RunSettings saving;
  saving.saveAnswersFile = kSavedFile;
  const RunOutcome typed = runWholeProgram(program, game, DiskSetup{.settings = saving});
  ASSERT_EQ(typed.status, 0) << typed.text;
  EXPECT_NE(typed.text.find("The answers of this run are in SAVED.TXT.\n"), std::string::npos);
  ASSERT_EQ(typed.durable.count(kSavedFile), 1u);
  const Bytes& saved = typed.durable.at(kSavedFile);
  const std::string text(saved.begin(), saved.end());
  const AnswersParsed parsed = parseAnswers(text, program.options());
  EXPECT_EQ(parsed.wrong, "");
  EXPECT_EQ(parsed.answers.values.size(), askedQuestions(program).size());

  RunSettings given;
  given.answersFile = kSavedFile;
  const RunOutcome again = runWholeProgram(program, withFile(game, kSavedFile, text),
                                           DiskSetup{.settings = given, .answers = {{"Y", ""}}});
  EXPECT_EQ(again.status, 0) << again.text;
  EXPECT_EQ(differences(typed.files, again.files), "");

  // The same file again: a run that would write over it stops before anything changes.
  const GameFiles taken = withFile(game, kSavedFile, text);
  const RunOutcome refused = runWholeProgram(program, taken, DiskSetup{.settings = saving});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.text.find("SAVED.TXT is not empty: the answers need a file of their own, new or empty.\n"),
            std::string::npos)
      << refused.text;
  EXPECT_EQ(differences(taken, refused.files), "");
}

// A line of the piped answers that answers no Y/N question, wherever one is asked: the run stops
// there with nothing changed, where it used to pass the line over and answer every later question
// from the line after its own.
TEST_P(AnswersRunTest, APipedLineThatIsNoYesOrNoStopsTheRunWithNothingChanged) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = smallGame(program);
  std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{" Y"}, "Line 1 of the answers gives neither Y nor N for the confirmation."}};
  for (const OptionQuestion* question : askedQuestions(program)) {
    if (question->kind != AnswerKind::YesNo) continue;
    std::vector<std::string> answers = typedRun(program, {{question->option, "\ty"}});
    std::size_t line = 1;
    while (answers[line] != "\ty") ++line;
    cases.push_back({answers, "Line " + std::to_string(line + 1) + " of the answers gives neither Y nor N for option " +
                                  std::to_string(question->option) + "."});
  }
  for (const auto& [answers, said] : cases) {
    SCOPED_TRACE(said);
    const RunOutcome run = runWholeProgram(program, game, DiskSetup{.answers = answers});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.text.find(said + "\n\nNothing was changed.\n*Press a key*\n"), std::string::npos) << run.text;
    EXPECT_EQ(differences(game, run.files), "");
    EXPECT_EQ(run.openHandles, 0u);
  }
}

// --check with --answers: what the run would write for each option, and a wrong file as the reason
// the run cannot go ahead.
TEST_P(AnswersRunTest, TheCheckTellsWhatEachOptionWouldTake) {
  const ProgramUnderTest& program = *GetParam();
  const std::vector<const OptionQuestion*> asked = askedQuestions(program);
  const OptionQuestion& first = *asked.front();
  const OptionQuestion& last = *asked.back();
  const std::string lastLine = last.kind == AnswerKind::Number ? std::to_string(last.max) : "Given";
  const GameFiles game = withFile(smallGame(program), kAnswersFile,
                                  std::to_string(last.option) + "=" + lastLine + "\n");
  const RunOutcome check = runWholeProgram(program, game, DiskSetup{.settings = answering(false)}, RunKind::Check);
  EXPECT_EQ(check.status, 0) << check.text;
  EXPECT_NE(check.transcript.find("{White}What the run would write for each option:\n"), std::string::npos);
  EXPECT_NE(check.transcript.find("{LightGray} Option " + std::to_string(first.option) +
                                  ": {Green}asked at the run\n"),
            std::string::npos)
      << check.transcript;
  const std::string written = *answerFromLine(last, lastLine).value;
  EXPECT_NE(check.transcript.find("{LightGray} Option " + std::to_string(last.option) + ": {LightCyan}" + written +
                                  "{Green} (from the answers)\n"),
            std::string::npos)
      << check.transcript;
  const RunOutcome defaults = runWholeProgram(program, game, DiskSetup{.settings = answering(true)}, RunKind::Check);
  EXPECT_NE(defaults.text.find(" Option " + std::to_string(first.option) + ": " +
                               *answerFromLine(first, "").value + " (the default)\n"),
            std::string::npos)
      << defaults.text;
  EXPECT_EQ(differences(game, defaults.files), "");

  const GameFiles wrong = withFile(smallGame(program), kAnswersFile, "\n999=1\n");
  const RunOutcome refused = runWholeProgram(program, wrong, DiskSetup{.settings = answering(false)}, RunKind::Check);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.text.find("ANSWERS.TXT, line 2: option 999 is no question of this program.\n"), std::string::npos);
  EXPECT_TRUE(refused.text.ends_with("\nThe run cannot go ahead: the answers in ANSWERS.TXT are refused.\n"))
      << refused.text;
}

// The answers file is opened once, before the confirmation is asked; one that cannot be read stops
// the run there.
TEST_P(AnswersRunTest, TheFileIsReadOnceBeforeTheConfirmation) {
  const ProgramUnderTest& program = *GetParam();
  const GameFiles game = withFile(smallGame(program), kAnswersFile, "");
  const RunOutcome run = runWholeProgram(program, game, DiskSetup{.settings = answering(true), .answers = {{"Y", ""}}});
  ASSERT_EQ(run.status, 0) << run.text;
  std::size_t opens = 0;
  for (const TracedOperation& operation : run.operations) {
    if (operation.op == DiskOp::Open && operation.file.find(kAnswersFile) != std::string::npos) ++opens;
  }
  EXPECT_EQ(opens, 1u);
  const RunOutcome unread = runWholeProgram(
      program, game,
      DiskSetup{.fault = {.nth = 1, .error = kAccessDenied, .op = DiskOp::Open, .file = outsideName(kAnswersFile)},
                .settings = answering(true),
                .answers = {{"Y", ""}}});
  EXPECT_TRUE(unread.struck);
  EXPECT_EQ(unread.status, 1);
  EXPECT_NE(unread.text.find("ANSWERS.TXT cannot be read (error 5).\n\nNothing was changed.\n"), std::string::npos)
      << unread.text;
  EXPECT_EQ(unread.text.find("Go ahead"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, AnswersRunTest, testing::Values(&theConverter(), &theUpgrader()),
                         programName);

}  // namespace
}  // namespace quorvex::reliability
