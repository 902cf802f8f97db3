/*
 * Runs the 0.20 configuration update on a test disk with scripted answers and compares the
 * transcript, the result and the bytes of QUORVEX.CFG with what they should be. The option table
 * goes through a local updateConfigTo020 into runConfigUpdate, and withOptions builds the expected
 * file on its own from the old lines. A run needs its answers first, then the file on its disk,
 * then the call. It ends either with a result, true or false, or with a stop that carries an error
 * code, and the failure tests look at what is left on the disk in each case.
 */
#include "upgrader/options_020.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/config_update.h"
#include "testsupport/config_test_support.h"
#include "testsupport/prompt_figures.h"
#include "toolkit/output.h"
#include "toolkit/text.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// The update of 0.20, of a QUORVEX.CFG that the run's look found there.
bool updateConfigTo020(Host& host) { return runConfigUpdate(host, "0.20", optionsOf020()); }

using Lines = std::vector<std::string>;

// The new file: lines 1 to 194 unchanged, options 195 and 196 on their lines, then the old lines
// from 195 on.
Lines withOptions(Lines old, const std::string& option195, const std::string& option196) {
  old.insert(old.begin() + 194, {option195, option196});
  return old;
}

// What an empty answer gives is what the prompt tells the operator.
TEST(OptionsOf020, EachDefaultAndRangeIsTheOneItsPromptNames) {
  const std::vector<OptionQuestion>& questions = optionsOf020().at(0).questions;
  ASSERT_EQ(questions.size(), 2u);
  const OptionQuestion& pickPocket = questions[0];
  ASSERT_EQ(pickPocket.kind, AnswerKind::Number);
  // From "(0-60000, default is 5)" the figures have to be the one default "5" and the range 0 to
  // 60000. Changing the prompt or the table alone fails here.
  const PromptFigures numberFigures = figuresOfPrompt(pickPocket.prompt);
  EXPECT_EQ(numberFigures.defaults, Lines{plainNumberText(pickPocket.defaultNumber)});
  EXPECT_EQ(numberFigures.range, std::pair(pickPocket.min, pickPocket.max));
  // An empty answer takes the default, so the default has to lie in the range that typed numbers
  // are held to.
  EXPECT_GE(pickPocket.defaultNumber, pickPocket.min);
  EXPECT_LE(pickPocket.defaultNumber, pickPocket.max);
  const OptionQuestion& questMaster = questions[1];
  ASSERT_EQ(questMaster.kind, AnswerKind::Name);
  EXPECT_EQ(figuresOfPrompt(questMaster.prompt).defaults, Lines{questMaster.value});
}

TEST(UpdateConfigTo020, ShowsTheQuestionsAndPutsBothOptionsOnTheirLines) {
  const Lines old = numberedLines(196);
  // 60001 is one above the maximum and is asked again, 12345 is taken, and the empty answer gives
  // the default name.
  UpdateRun run({"60001", "12345", ""});
  run.disk.addFile("QUORVEX.CFG", crLfFile(old));
  run.run(updateConfigTo020);
  ASSERT_EQ(run.result, std::optional<bool>(true));

  // After a refused number just the colon comes again, not the question. The range is shown as
  // 60,000, with a comma, though the prompt spells it 60000.
  EXPECT_EQ(run.console.transcript(),
            "{LightGray}\n"
            "{Magenta}New/Changed Editor Option(s) for this Version\n" +
                repeatText(45, kRuleCharacter) +
                "\n"
                "{LightGray}Option 195.\n"
                "{Green}How many Pick-Pocket attempts: player / day (0-60000, default is 5)\n"
                ":60001\n"
                "{White}Try again (0..60,000)\n"
                "{Green}:12345\n"
                "{LightGray}Option 196.\n"
                "{Green}Name of Quest-Master [Default is Ulgmog]\n"
                ":\n"
                "Updating {LightCyan}QUORVEX.CFG{Green} to {Yellow}0.20{Green} format...{White} DONE.\n");

  const Lines written = crLfLinesOf(run.file("QUORVEX.CFG"));
  ASSERT_EQ(written.size(), 198u);
  EXPECT_EQ(written[193], oldLine(194));
  EXPECT_EQ(written[194], "12,345");
  EXPECT_EQ(written[195], "Ulgmog");
  EXPECT_EQ(written[196], oldLine(195));
  EXPECT_EQ(written, withOptions(old, "12,345", "Ulgmog"));
  // The update writes through TEMP.CFG, which must be gone after a good run.
  EXPECT_EQ(run.disk.fileNames(), Lines{"QUORVEX.CFG"});
}

TEST(UpdateConfigTo020, WritesTheAnswersAsNumbersAndCutNames) {
  struct Answers {
    Lines typed;
    std::string option195;
    std::string option196;
  };
  const std::string twentyFive = "Twenty-five letters long!";
  // A number may have blanks around it and a comma where thousands are grouped, so " 12,345 " is
  // taken and "1,2345" is not; it is written with the comma from 1,000 on. A name keeps its
  // blanks, and a cut may end in one: the 25 bytes become "Twenty-five letters " with its last
  // space.
  const std::vector<Answers> cases = {
      {{"", "Brak"}, "5", "Brak"},  // the default the prompt names
      {{"   ", "Brak"}, "5", "Brak"},
      {{"60000", twentyFive}, "60,000", twentyFive.substr(0, 20)},
      {{"999", "  Ulf  "}, "999", "  Ulf  "},
      {{"1000", ""}, "1,000", "Ulgmog"},
      {{" 12,345 ", ""}, "12,345", "Ulgmog"},
      {{"abc", "5x", "1,2345", "7", ""}, "7", "Ulgmog"},  // no number: asked again
      {{"-1", "70000", "5", "x"}, "5", "x"},  // outside 0..60000: asked again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.front());
    // An old file of exactly 195 lines still takes both options in front of its last line.
    const Lines old = numberedLines(195);
    UpdateRun run(c.typed);
    run.disk.addFile("QUORVEX.CFG", crLfFile(old));
    run.run(updateConfigTo020);
    ASSERT_EQ(run.result, std::optional<bool>(true));
    // Shows that each refused answer used up one entry: "abc", "5x" and "1,2345" go before "7" is
    // taken, and the empty one is left for the name.
    EXPECT_EQ(run.console.answersLeft(), 0u);
    EXPECT_EQ(crLfLinesOf(run.file("QUORVEX.CFG")), withOptions(old, c.option195, c.option196));
  }
}

// A name beyond ASCII longer than its 20 bytes keeps whole characters, and the operator sees what it
// keeps; one that fits, or fills the field exactly, gets no line.
TEST(UpdateConfigTo020, ACutNameKeepsWholeCharactersAndIsShown) {
  // The last character takes bytes 20 and 21, so a plain cut at 20 would leave half of it. The cut
  // goes back to byte 19, and the space there stays.
  const std::string typed = "Zo\u00EB \u00E6r\u00F8sk\u00F8bing \u00A7";  // 16 characters, 21 bytes
  const std::string kept = "Zo\u00EB \u00E6r\u00F8sk\u00F8bing ";          // 19 bytes
  UpdateRun run({"", typed});
  run.disk.addFile("QUORVEX.CFG", crLfFile(numberedLines(196)));
  run.run(updateConfigTo020);
  ASSERT_EQ(run.result, std::optional<bool>(true));
  const std::string transcript = run.console.transcript();
  // The search text runs from the typed name to "Updating", so the notice must stand between the
  // answer and the start of the file update.
  EXPECT_NE(transcript.find(":" + typed + "\n{White}Only 20 bytes fit: option 196 keeps \"" + kept +
                            "\".\n{Green}Updating "),
            std::string::npos)
      << transcript;
  EXPECT_EQ(crLfLinesOf(run.file("QUORVEX.CFG")), withOptions(numberedLines(196), "5", kept));

  // The second name is 19 characters but 20 bytes, since its last letter takes two: the limit
  // counts bytes.
  for (const std::string& fits : {std::string("Ulf"), std::string(18, 'a') + "\u00E9"}) {
    UpdateRun quiet({"", fits});
    quiet.disk.addFile("QUORVEX.CFG", crLfFile(numberedLines(196)));
    quiet.run(updateConfigTo020);
    EXPECT_EQ(quiet.console.transcript().find("bytes fit"), std::string::npos) << fits;
    EXPECT_EQ(crLfLinesOf(quiet.file("QUORVEX.CFG")), withOptions(numberedLines(196), "5", fits));
  }
}

TEST(UpdateConfigTo020, AFileOf194LinesIsCopiedUnchangedAndTheOptionsReported) {
  const Bytes config = crLfFile(numberedLines(194));
  UpdateRun run({"7", "Brak"});
  run.disk.addFile("QUORVEX.CFG", config);
  run.run(updateConfigTo020);
  EXPECT_EQ(run.result, std::optional<bool>(false));
  EXPECT_EQ(run.file("QUORVEX.CFG"), config);
  const std::string transcript = run.console.transcript();
  const std::string ending =
      "format...{White} DONE.\n"
      "{LightRed}Options 195 to 196 not written: QUORVEX.CFG has only 194 lines.\n";
  // Without this check a shorter transcript would make the unsigned subtraction wrap, and substr
  // would throw.
  ASSERT_GE(transcript.size(), ending.size());
  EXPECT_EQ(transcript.substr(transcript.size() - ending.size()), ending);
}

TEST(UpdateConfigTo020, EndOfInputDuringTheQuestionsLeavesTheFileUntouched) {
  const Bytes config = crLfFile(numberedLines(196));
  // Input ends before option 195, before option 196, and after a refused number that is asked
  // again.
  for (const Lines& answers : {Lines{}, Lines{"7"}, Lines{"70000"}}) {
    SCOPED_TRACE(std::to_string(answers.size()) + " answers");
    UpdateRun run(answers);
    run.disk.addFile("QUORVEX.CFG", config);
    run.run(updateConfigTo020);
    ASSERT_TRUE(run.stop.has_value());
    EXPECT_EQ(run.stop->code(), kReadPastEnd);
    EXPECT_EQ(run.file("QUORVEX.CFG"), config);
    EXPECT_EQ(run.disk.fileNames(), Lines{"QUORVEX.CFG"});
  }
}

// The failed delete gives an alert and the run goes on. The rename then meets the old file still
// in place and stops the run, with TEMP.CFG removed and the old bytes kept.
TEST(UpdateConfigTo020, AReadOnlyFileGivesTheDeleteAlertAndStopsAtTheRename) {
  const Lines old = numberedLines(196);
  const Bytes config = crLfFile(old);
  UpdateRun run({"5", ""});
  run.disk.addFile("QUORVEX.CFG", config, /*readOnly=*/true);
  run.run(updateConfigTo020);
  ASSERT_TRUE(run.stop.has_value());
  EXPECT_EQ(run.stop->code(), kAccessDenied);
  EXPECT_EQ(run.stop->where(), "rename of TEMP.CFG to QUORVEX.CFG");
  EXPECT_EQ(run.file("QUORVEX.CFG"), config);
  EXPECT_FALSE(run.disk.hasFile("TEMP.CFG"));
  const std::string transcript = run.console.transcript();
  const std::string ending = "format...{LightRed}File-Alert! Unable to DELETE : QUORVEX.CFG\n";
  ASSERT_GE(transcript.size(), ending.size());
  EXPECT_EQ(transcript.substr(transcript.size() - ending.size()), ending);
}

// Lines of 60 characters, so that the file takes several reads and writes.
const Lines kWideOld = numberedLines(200, 60);

TEST(UpdateConfigTo020, EachFailingFileOperationStopsWithTheFileUntouched) {
  expectEachFileFailureStops(updateConfigTo020, {"5", ""}, crLfFile(kWideOld));
}

TEST(UpdateConfigTo020, EveryFaultLeavesTheOldOrTheCompleteNewFile) {
  // Both contents go to the helpers because a fault may strike before or after the new file
  // replaces the old one. A file with part of the 202 new lines would match neither.
  const Bytes updated = crLfFile(withOptions(kWideOld, "5", "Ulgmog"));
  expectEveryFaultKeepsConfig(updateConfigTo020, {"5", ""}, crLfFile(kWideOld), updated);
  expectEveryCrashKeepsConfig(updateConfigTo020, {"5", ""}, crLfFile(kWideOld), updated);
}

}  // namespace
}  // namespace quorvex
