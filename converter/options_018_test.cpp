/*
 * Checks the update of QUORVEX.CFG to 0.18 from the operator's answers through to the bytes of the
 * new file. One table gives, for each option, the answer lines to feed in and the value that must
 * come out. Small helpers flatten it into a console script and a map of expected values, and a
 * second model works out where every old line must land. Each update test builds an `UpdateRun`
 * with its answers, puts the old file on its disk, runs the update, and only then looks at result,
 * stop, file and transcript. A separate test compares the option table with the wording of its own
 * prompts.
 */
#include "converter/options_018.h"

#include <gtest/gtest.h>

#include <map>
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

// The update of 0.18, of a QUORVEX.CFG that the run's look found there.
bool updateConfigTo018(Host& host) { return runConfigUpdate(host, "0.18", optionsOf018()); }

using Lines = std::vector<std::string>;

// Option 12 keeps 40 characters, so this is cut right after "too"; the console must still echo all
// fifty and then quote the shortened name.
const std::string kFiftyCharacters = "Fifty characters of name, and so ten too many: ABC";

// Every option of 0.18 in the order asked (the fixed 160 to 162 in their place), with the answer
// lines of a run that types something for each and of a run that presses Enter everywhere, and
// the values that each run must write: for Enter, the default that the question's prompt names.
struct OptionRow {
  // Also the line number that the value must have in the new file.
  int option;
  // One entry for each time the question reads a line: a refused answer is followed by the one
  // that is accepted, as with "x" and "7" for option 150. Leaving out the second would shift every
  // later answer to the wrong question.
  Lines typed;
  // The text as written to the file, which can differ from what was typed: "1000" becomes "1,000",
  // "n" becomes "NO", and for option 159 "n" becomes "0". Blanks around a name stay, while those
  // around a number go.
  std::string typedValue;
  // An empty list and a list holding one empty line are not the same: `{}` means that the option
  // reads nothing (160 to 162), `{""}` that Enter is pressed once.
  Lines enter;
  std::string enterValue;
};

// The rows must stay in the order in which the questions are asked, because the answer scripts are
// made by walking them from top to bottom. The value maps go by option number and do not depend on
// that order.
const std::vector<OptionRow>& optionRows() {
  static const std::vector<OptionRow> rows = {
      {12, {kFiftyCharacters}, kFiftyCharacters.substr(0, 40), {""}, "Anchor road"},
      {53, {"4"}, "4", {""}, "2"},
      {132, {"1000"}, "1,000", {""}, "5"},
      {149, {"n"}, "NO", {""}, "YES"},
      {150, {"x", "7"}, "7", {""}, "5"},  // not a number: asked again
      {151, {"N"}, "NO", {""}, "YES"},
      {152, {"1"}, "1", {""}, "0"},
      {153, {"y"}, "YES", {""}, "YES"},
      {154, {"n"}, "NO", {""}, "YES"},
      {155, {"n"}, "NO", {""}, "YES"},
      {156, {"n"}, "NO", {""}, "YES"},
      {157, {"n"}, "NO", {""}, "YES"},
      {158, {"n"}, "NO", {""}, "YES"},
      {159, {"n"}, "0", {""}, "2"},
      {160, {}, "gold", {}, "gold"},
      {161, {}, "coin", {}, "coin"},
      {162, {}, "coins", {}, "coins"},
      {163, {"50"}, "50", {""}, "5"},
      {164, {"n"}, "NO", {""}, "YES"},
      {165, {"Moe"}, "Moe", {""}, "Sly"},
      {166, {"5000"}, "5,000", {""}, "18"},
      {167, {"  Spaced Hut  "}, "  Spaced Hut  ", {""}, "Bobs Beer"},
      {168, {"bert"}, "bert", {""}, "Bob"},
      {169, {"Anselm"}, "Anselm", {""}, "Jakobinus"},
      {170, {"Ilse"}, "Ilse", {""}, "Lydia"},
      {171, {"Ned"}, "Ned", {""}, "Ted"},
      {172, {"Kuno"}, "Kuno", {""}, "Hazzan"},
      {173, {"0"}, "0", {""}, "1"},
      {174, {"300 "}, "300", {""}, "25"},  // the blank behind it is not part of it
      {175, {"301", "25"}, "25", {"   "}, "25"},  // a line of blanks is an empty one
      {176, {"250"}, "250", {""}, "3"},
      {177, {"n"}, "NO", {""}, "YES"},
      {178, {"900"}, "900", {""}, "15"},
      {179, {"Rand"}, "Rand", {""}, "Rand the Human"},
      {180, {"Ordlof II"}, "Ordlof II", {""}, "Ordlof"},
      {181, {" 128"}, "128", {""}, "5"},
      {182, {"n"}, "NO", {""}, "YES"},
      {183, {"6", "5"}, "5", {""}, "1"},
      {184, {"15"}, "15", {""}, "1"},
      {185, {"1"}, "1", {""}, "1"},
      {186, {"n"}, "NO", {""}, "YES"},
      {187, {"pink"}, "pink", {""}, "LightGreen"},
      {188, {"n"}, "NO", {""}, "YES"},
      {189, {"999"}, "999", {""}, "10"},
      {190, {"y"}, "YES", {""}, "NO"},
      {191, {"60,000"}, "60,000", {""}, "3"},  // grouped as the program writes it
      {192, {"y"}, "YES", {""}, "NO"},
      {193, {"abc", "5"}, "5", {""}, "5"},  // not a number: asked again
  };
  return rows;
}

// Gives 49 lines: 48 rows less the three fixed ones make 45 questions, and options 150, 175, 183
// and 193 each take a second line after a refused one.
Lines typedAnswers() {
  Lines answers;
  for (const auto& row : optionRows()) answers.insert(answers.end(), row.typed.begin(), row.typed.end());
  return answers;
}

Lines enterAnswers() {
  Lines answers;
  for (const auto& row : optionRows()) answers.insert(answers.end(), row.enter.begin(), row.enter.end());
  return answers;
}

std::map<int, std::string> typedValues() {
  std::map<int, std::string> values;
  for (const auto& row : optionRows()) values[row.option] = row.typedValue;
  return values;
}

std::map<int, std::string> enterValues() {
  std::map<int, std::string> values;
  for (const auto& row : optionRows()) values[row.option] = row.enterValue;
  return values;
}

bool isNewOption(int line) { return line == 12 || line == 53 || line == 132 || (line >= 149 && line <= 193); }

// The new file of an old file of `oldLines` lines (148 or more): option N on line N, every old line
// where the two replaced lines and the 46 new ones move it.
Lines expectedNewFile(const Lines& old, const std::map<int, std::string>& values) {
  Lines lines;
  const int newCount = static_cast<int>(old.size()) + 46;
  for (int n = 1; n <= newCount; ++n) {
    if (isNewOption(n)) {
      // `at` throws when the map lacks an option, where `[]` could not be used on a const map and
      // a silent empty line would hide the gap.
      lines.push_back(values.at(n));
    } else if (n <= 131) {
      lines.push_back(old[n - 1]);
    } else if (n <= 148) {
      lines.push_back(old[n - 2]);
    } else {
      lines.push_back(old[n - 47]);
    }
  }
  return lines;
}

void runUpdate(UpdateRun& run) { run.run(updateConfigTo018); }

const std::string kHeading =
    "{LightGray}\n{Magenta}New/Changed Editor Option(s) for this Version\n" + repeatText(45, kRuleCharacter) + "\n";
// Has no line end, because the outcome follows on the same line: " DONE." in white, or the file
// alert in light red.
const std::string kProgress = "Updating {LightCyan}QUORVEX.CFG{Green} to {Yellow}0.18{Green} format...";

// What an empty answer gives is what the prompt tells the operator: each number question's default
// and range are the figures its prompt names, and each name's default the one in its brackets.
TEST(OptionsOf018, EachDefaultAndRangeIsTheOneItsPromptNames) {
  // The two counters are compared with fixed totals at the end, so a question that drops out of
  // the table or changes its kind fails the test instead of just being passed over.
  int numbers = 0;
  int names = 0;
  for (const OptionInsertion& insertion : optionsOf018()) {
    for (const OptionQuestion& question : insertion.questions) {
      SCOPED_TRACE("option " + std::to_string(question.option));
      const PromptFigures figures = figuresOfPrompt(question.prompt);
      switch (question.kind) {
        case AnswerKind::Number:
          ++numbers;
          EXPECT_EQ(figures.defaults, Lines{plainNumberText(question.defaultNumber)});
          // These two checks also cover option 53, whose range is not compared with its prompt:
          // its default 2 must still lie within its limits.
          EXPECT_GE(question.defaultNumber, question.min);
          EXPECT_LE(question.defaultNumber, question.max);
          // Option 53 lists its choices 0 to 6 instead of naming a range.
          if (question.option != 53) {
            EXPECT_EQ(figures.range, std::pair(question.min, question.max));
          }
          break;
        case AnswerKind::Name:
        case AnswerKind::Colour:
          ++names;
          EXPECT_EQ(figures.defaults, Lines{question.value});
          break;
        case AnswerKind::YesNo:
        case AnswerKind::Fixed:
          // Fixed options have no default to name, and yes/no prompts mark theirs as [Y] or [N],
          // which is not expected among the figures found.
          EXPECT_EQ(figures.defaults, Lines{});
          break;
      }
    }
  }
  EXPECT_EQ(numbers, 18);
  EXPECT_EQ(names, 11);
}

TEST(UpdateConfigTo018, PutsEveryTypedAnswerOnTheLineOfItsOption) {
  const Lines old = numberedLines(150);
  UpdateRun run(typedAnswers());
  run.disk.addFile("QUORVEX.CFG", crLfFile(old));
  runUpdate(run);
  ASSERT_EQ(run.result, std::optional<bool>(true));
  // A leftover answer would mean that a question was skipped or that a refused answer was taken.
  EXPECT_EQ(run.console.answersLeft(), 0u);
  EXPECT_EQ(crLfLinesOf(run.file("QUORVEX.CFG")), expectedNewFile(old, typedValues()));
  EXPECT_EQ(run.disk.fileNames(), Lines{"QUORVEX.CFG"});
}

TEST(UpdateConfigTo018, WritesTheDefaultsWhenEnterIsPressedEverywhere) {
  const Lines old = numberedLines(148);
  UpdateRun run(enterAnswers());
  run.disk.addFile("QUORVEX.CFG", crLfFile(old));
  // A stale work file must neither stop the update nor leave its text in the result.
  run.disk.addFile("TEMP.CFG", bytesOf("left over from an earlier run\r\n"));
  runUpdate(run);
  ASSERT_EQ(run.result, std::optional<bool>(true));
  const Lines written = crLfLinesOf(run.file("QUORVEX.CFG"));
  EXPECT_EQ(written, expectedNewFile(old, enterValues()));
  ASSERT_EQ(written.size(), 194u);
  EXPECT_EQ(written.back(), oldLine(148));
  EXPECT_FALSE(run.disk.hasFile("TEMP.CFG"));
}

TEST(UpdateConfigTo018, ShowsTheQuestionsInTheirTextsAndColours) {
  UpdateRun run(typedAnswers());
  run.disk.addFile("QUORVEX.CFG", crLfFile(numberedLines(150)));
  runUpdate(run);
  const std::string transcript = run.console.transcript();

  // A colour tag stands only where the colour changes. The question of option 149 has none, since
  // it goes on in the light gray of its heading, while its answer switches to green.
  const std::string opening =
      kHeading +
      "{LightGray}Option 12.\n"
      "{Green}Name of Challenges place [Default is Anchor road]\n"
      ":" + kFiftyCharacters + "\n"
      "{White}Only 40 bytes fit: option 12 keeps \"" + kFiftyCharacters.substr(0, 40) + "\".\n"
      "{LightGray}Option 53.\n"
      "{Green}Allow Victor to take defeated players Hand equipment  (2 is default).\n"
      "\n"
      "0 = Not allowed\n"
      "1 = Take both\n"
      "2 = Left only\n"
      "3 = Right only\n"
      "4 = Random Left/Right\n"
      "5 = Random Left/Right/Both\n"
      "6 = Random Left/Right/Both/None\n"
      "\n"
      ":4\n"
      "{LightGray}Option 132.\n"
      "{Green}Max # of Quests a player may complete / day (0-9999, default is 5)\n"
      ":1000\n"
      "{LightGray}Option 149.\n"
      "Resurrect King when Castle is infiltrated ? ([Y]/N){Green} No\n"
      "\n"
      "{LightGray}Option 150.\n"
      "{Green}Max # of Wrestling Matches a player may go / day (1-15, default is 5)\n"
      ":x\n"
      "{White}Try again (1..15)\n"
      "{Green}:7\n"
      "{LightGray}Option 151.\n"
      "Allow the King to close shops ? ([Y]/N){Green} No\n"
      "\n"
      "{LightGray}Option 152.\n"
      "{Green}Punish player who drops carrier (0-1, default is 0)\n"
      " (1=player is not allowed to play more that day)\n"
      ":1\n"
      "{LightGray}Option 153.\n";
  // If the transcript is shorter than the opening, `substr` returns just what there is and the
  // comparison fails with both texts shown.
  EXPECT_EQ(transcript.substr(0, opening.size()), opening);

  const std::vector<std::string> passages = {
      // The fixed options 160 to 162 are not asked.
      "{LightGray}Option 159.\n"
      "Allow fake players to Enter the game ? ([Y]/N){Green} No\n"
      "\n"
      "{LightGray}Option 163.\n",
      "{LightGray}Option 173.\n"
      "{Green}Put Relation Changes in the News (0-1, default is 1)\n"
      "(0=No, 1=Yes)\n"
      ":0\n",
      "{Green}Allow the King to feed the wolves with how many children per day (0-5, default is 1)\n"
      ":6\n"
      "{White}Try again (0..5)\n"
      "{Green}:5\n",
      "{LightGray}Option 187.\n"
      "{Green}Color of Gods (Default is LightGreen)\n"
      "Choose from: Black, Blue, Green, Cyan, Red, Magenta,\n"
      "Brown, LightGray, DarkGray, LightBlue, LightGreen,\n"
      "LightCyan, LightRed, LightMagenta, Yellow, White\n"
      "Type color [LightGreen] :pink\n"
      "{LightGray}Option 188.\n",
      "{LightGray}Option 190.\n"
      "Allow Homo-Sexual Relations/Marriages ? (Y/[N]){Green} Yes\n",
  };
  for (const auto& passage : passages) EXPECT_NE(transcript.find(passage), std::string::npos) << passage;

  const std::string closing =
      "{LightGray}Option 193.\n"
      "{Green}How many days should the females be pregnant (0-300, default is 5)\n"
      ":abc\n"
      "{White}Try again (0..300)\n"
      "{Green}:5\n" +
      kProgress + "{White} DONE.\n";
  // Without this check the subtraction below would wrap round for a short transcript, and `substr`
  // would throw.
  ASSERT_GE(transcript.size(), closing.size());
  EXPECT_EQ(transcript.substr(transcript.size() - closing.size()), closing);
}

// A short file is still rewritten with the options that fit, and the run then returns false and
// names the others. With 147 lines, option 132 brings the file to 148, yet 149 to 193 are left
// out, since what counts is the old file's length.
TEST(UpdateConfigTo018, ReportsTheOptionsThatAShortFileCannotTake) {
  struct ShortFile {
    int oldLines;
    std::string report;
  };
  const std::vector<ShortFile> files = {
      {147, "{LightRed}Options 149 to 193 not written: QUORVEX.CFG has only 147 lines.\n"},
      {100,
       "{LightRed}Option 132 not written: QUORVEX.CFG has only 100 lines.\n"
       "Options 149 to 193 not written: QUORVEX.CFG has only 100 lines.\n"},
      {0,
       "{LightRed}Option 12 not written: QUORVEX.CFG has only 0 lines.\n"
       "Option 53 not written: QUORVEX.CFG has only 0 lines.\n"
       "Option 132 not written: QUORVEX.CFG has only 0 lines.\n"
       "Options 149 to 193 not written: QUORVEX.CFG has only 0 lines.\n"},
  };
  const auto values = typedValues();
  for (const auto& file : files) {
    SCOPED_TRACE(std::to_string(file.oldLines) + " old lines");
    const Lines old = numberedLines(file.oldLines);
    UpdateRun run(typedAnswers());
    run.disk.addFile("QUORVEX.CFG", crLfFile(old));
    runUpdate(run);
    EXPECT_EQ(run.result, std::optional<bool>(false));
    const std::string transcript = run.console.transcript();
    const std::string ending = kProgress + "{White} DONE.\n" + file.report;
    ASSERT_GE(transcript.size(), ending.size());
    EXPECT_EQ(transcript.substr(transcript.size() - ending.size()), ending);

    Lines expected = old;
    if (file.oldLines >= 12) expected[11] = values.at(12);
    if (file.oldLines >= 53) expected[52] = values.at(53);
    if (file.oldLines >= 132) expected.insert(expected.begin() + 131, values.at(132));
    EXPECT_EQ(crLfLinesOf(run.file("QUORVEX.CFG")), expected);
  }
}

TEST(UpdateConfigTo018, ReadsAnyLineEndAndKeepsLongLinesWhole) {
  // Line 5 ends with a bare LF, line 6 with a bare CR, line 7 holds 300 characters and the last
  // line has no line end.
  Lines old = numberedLines(150);
  old[6] = std::string(300, 'L');
  std::string bytes;
  for (std::size_t i = 0; i < old.size(); ++i) {
    bytes += old[i];
    if (i == 4) {
      bytes += "\n";
    } else if (i == 5) {
      bytes += "\r";
    } else if (i + 1 < old.size()) {
      bytes += "\r\n";
    }
  }
  UpdateRun run(enterAnswers());
  run.disk.addFile("QUORVEX.CFG", bytesOf(bytes));
  runUpdate(run);
  ASSERT_EQ(run.result, std::optional<bool>(true));
  // Compares whole bytes rather than split lines, so the line ends count too: the bare LF and the
  // bare CR must have become CR LF.
  EXPECT_EQ(run.file("QUORVEX.CFG"), crLfFile(expectedNewFile(old, enterValues())));
}

TEST(UpdateConfigTo018, ACtrlZEndsTheOldFile) {
  // There are 139 lines ahead of the Ctrl-Z and 11 behind it. Read through to the end, the 150
  // lines would be enough for every option, so the false result shows that reading stopped at the
  // mark.
  Bytes bytes = crLfFile(numberedLines(139));
  bytes.push_back(26);  // Ctrl-Z
  const Bytes behind = crLfFile(numberedLines(11));
  bytes.insert(bytes.end(), behind.begin(), behind.end());
  UpdateRun run(typedAnswers());
  run.disk.addFile("QUORVEX.CFG", bytes);
  runUpdate(run);
  EXPECT_EQ(run.result, std::optional<bool>(false));
  const Lines written = crLfLinesOf(run.file("QUORVEX.CFG"));
  ASSERT_EQ(written.size(), 140u);
  EXPECT_EQ(written[131], "1,000");
  EXPECT_EQ(written.back(), oldLine(139));
  EXPECT_NE(run.console.text().find("Options 149 to 193 not written: QUORVEX.CFG has only 139 lines.\n"),
            std::string::npos);
}

TEST(UpdateConfigTo018, EndOfInputDuringTheQuestionsLeavesTheFileUntouched) {
  const Bytes config = crLfFile(numberedLines(150));
  const Lines all = typedAnswers();
  // Input ends at the first question, at option 149 after three answers, at option 168 after
  // twenty, and, with one line missing, at the second try of option 193, whose "abc" has just been
  // refused.
  for (std::size_t given : {std::size_t{0}, std::size_t{3}, std::size_t{20}, all.size() - 1}) {
    SCOPED_TRACE(std::to_string(given) + " answers");
    UpdateRun run(Lines(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(given)));
    run.disk.addFile("QUORVEX.CFG", config);
    runUpdate(run);
    ASSERT_TRUE(run.stop.has_value());
    EXPECT_EQ(run.stop->code(), kReadPastEnd);
    EXPECT_EQ(run.file("QUORVEX.CFG"), config);
    EXPECT_EQ(run.disk.fileNames(), Lines{"QUORVEX.CFG"});
    EXPECT_EQ(run.disk.operations(), 0u);  // no file is touched before the last answer
    EXPECT_EQ(run.console.text().find("Updating"), std::string::npos);
  }
}

// The failed delete only prints an alert and the run goes on. It is the rename after it that stops
// the run, because the old file still holds the name.
TEST(UpdateConfigTo018, AReadOnlyFileGivesTheDeleteAlertAndStopsAtTheRename) {
  const Lines old = numberedLines(150);
  const Bytes config = crLfFile(old);
  UpdateRun run(typedAnswers());
  run.disk.addFile("QUORVEX.CFG", config, /*readOnly=*/true);
  runUpdate(run);
  ASSERT_TRUE(run.stop.has_value());
  EXPECT_EQ(run.stop->code(), kAccessDenied);
  EXPECT_EQ(run.stop->where(), "rename of TEMP.CFG to QUORVEX.CFG");
  EXPECT_EQ(run.file("QUORVEX.CFG"), config);
  // The complete new file went with the stop: the next run makes it again.
  EXPECT_FALSE(run.disk.hasFile("TEMP.CFG"));
  const std::string transcript = run.console.transcript();
  // The alert comes right behind the progress text, with no " DONE." between them, and nothing may
  // be printed after it.
  const std::string ending = kProgress + "{LightRed}File-Alert! Unable to DELETE : QUORVEX.CFG\n";
  ASSERT_GE(transcript.size(), ending.size());
  EXPECT_EQ(transcript.substr(transcript.size() - ending.size()), ending);
}

// Lines of 60 characters, so that the file takes several reads and writes.
const Lines kWideOld = numberedLines(150, 60);

TEST(UpdateConfigTo018, EachFailingFileOperationStopsWithTheFileUntouched) {
  expectEachFileFailureStops(updateConfigTo018, enterAnswers(), crLfFile(kWideOld));
}

TEST(UpdateConfigTo018, EveryFaultLeavesTheOldOrTheCompleteNewFile) {
  // The one content besides the old one that the file may have after a fault or a crash; it is
  // worked out by the line model here, not taken from an update run.
  const Bytes updated = crLfFile(expectedNewFile(kWideOld, enterValues()));
  expectEveryFaultKeepsConfig(updateConfigTo018, enterAnswers(), crLfFile(kWideOld), updated);
  expectEveryCrashKeepsConfig(updateConfigTo018, enterAnswers(), crLfFile(kWideOld), updated);
}

}  // namespace
}  // namespace quorvex
