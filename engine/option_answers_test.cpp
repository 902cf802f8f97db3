/*
 * Checks the reading, writing and saving of preset answers against a small table of questions,
 * with a disk in memory and a scripted console in place of real ones. The first tests work on text
 * alone: what parseAnswers refuses or takes, what a value becomes, and whether a written text
 * reads back the same. The later ones run whole reads and saves through DiskHost and inject faults
 * into the disk, then compare the files left and the exact lines shown. Expected messages are
 * spelled out in full, so a change of wording in the code has to be made here too.
 */
#include "engine/option_answers.h"

#include <gtest/gtest.h>

#include "engine/config_update.h"
#include "testsupport/memory_disk.h"
#include "testsupport/scripted_console.h"
#include "testsupport/set_clock.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// One question of each kind, a fixed option among them, and a name of a short capacity.
const OptionTable kTable = {
    {3, false,
     {nameOption(12, "Name of the place [Default is Anchor road]", "Anchor road"),
      numberOption(150, {"Matches a day (1-15, default is 5)"}, 1, 15, 5), yesNoOption(149, "Resurrect the King", 'Y'),
      fixedOption(160, "gold"), yesNoOption(190, "Allow it", 'N', "2", "0")}},
    {5, false, {numberOption(191, {"Resurrections (0-60000, default is 3)"}, 0, 60000, 3),
                nameOption(196, "Quest-Master [Default is Ulgmog]", "Ulgmog", 20)}},
};

// Each text breaks one rule, and the last check makes sure that no value from before the wrong
// line is left over.
TEST(ParseAnswers, RefusesTheFirstWrongLineWithItsNumberAndTheRuleItBreaks) {
  struct Case {
    std::string text;
    std::size_t line;
    std::string wrong;
  };
  // Each name is one character over its option's capacity: 40 for option 12, and 20 for option
  // 196, which sets its own.
  const std::string name41(41, 'n');
  const std::string name21(21, 'q');
  const Case cases[] = {
      {"150=5\nno equals sign\n", 2, "it is no OPTION=VALUE line"},
      {"=5\n", 1, "it does not begin with an option number"},
      {"x150=5\n", 1, "it does not begin with an option number"},
      {"-150=5\n", 1, "it does not begin with an option number"},
      {"1500000000=5\n", 1, "it does not begin with an option number"},
      {"151=5\n", 1, "option 151 is no question of this program"},
      {"160=silver\n", 1, "option 160 is no question of this program"},  // fixed, never asked
      {"# c\n150=5\n\n150=6\n", 4, "option 150 was given on line 2 already"},
      {"150=0\n", 1, "option 150 takes a number from 1 to 15, not 0"},
      {"150=16\n", 1, "option 150 takes a number from 1 to 15, not 16"},
      {"150=abc\n", 1, "option 150 takes a number from 1 to 15, and \"abc\" is no number"},
      {"150=1.5\n", 1, "option 150 takes a number from 1 to 15, and \"1.5\" is no number"},
      {"191=60001\n", 1, "option 191 takes a number from 0 to 60,000, not 60,001"},
      {"149=yes\n", 1, "option 149 takes Y or N, not \"yes\""},
      {"149= Y\n", 1, "option 149 takes Y or N, not \" Y\""},
      {"12=" + name41 + "\n", 1, "option 12 takes a name of up to 40 characters, and this one has 41"},
      {"196=" + name21 + "\r\n", 1, "option 196 takes a name of up to 20 characters, and this one has 21"},
      {"12=a\tb\n", 1, "option 12: the value holds a control character"},
      {"12=a\x1b[31mb\n", 1, "option 12: the value holds a control character"},
      {"12=a\rb\n", 1, "option 12: the value holds a control character"},
  };
  for (const Case& c : cases) {
    const AnswersParsed parsed = parseAnswers(c.text, kTable);
    // The text is added to each check because the cases share one loop, and a failure would
    // otherwise not say which of them it was.
    EXPECT_EQ(parsed.wrongLine, c.line) << c.text;
    EXPECT_EQ(parsed.wrong, c.wrong) << c.text;
    EXPECT_TRUE(parsed.answers.values.empty()) << c.text;
  }
}

TEST(ParseAnswers, TakesCommentsBlankLinesCrLfAndEachRangeEnd) {
  const std::string name40(40, 'n');
  // Blanks around an option number are dropped, while those around a name are kept, so " 150 " is
  // option 150 but "  Ulgmog  " stays whole. The mark at the start must not hide the # of the
  // first comment.
  const std::string text =
      "\xEF\xBB\xBF# answers for the test game\r\n"
      "\r\n"
      "   \t\r\n"
      "  # an indented comment\r\n"
      " 150 =1\r\n"
      "191=60,000\r\n"
      "149=n\r\n"
      "190=\r\n"
      "12=" + name40 + "\r\n"
      "196=  Ulgmog  ";  // a last line without its line end, blanks kept
  const AnswersParsed parsed = parseAnswers(text, kTable);
  ASSERT_EQ(parsed.wrong, "");
  // The values are expected as the file has them, "n" and "60,000" and the empty one, not as
  // QUORVEX.CFG would get them.
  const std::map<std::int32_t, std::string> expected = {
      {150, "1"}, {191, "60,000"}, {149, "n"}, {190, ""}, {12, name40}, {196, "  Ulgmog  "}};
  EXPECT_EQ(parsed.answers.values, expected);
  // The ends of the ranges not met above: 15 for option 150, also written in hexadecimal as $F,
  // and 0 for option 191.
  for (const char* end : {"150=15\n", "191=0\n", "150=$F\n", "149=Y\n"}) {
    EXPECT_EQ(parseAnswers(end, kTable).wrong, "") << end;
  }
  // An empty text is a valid file without answers; 0 is the number no real line has.
  EXPECT_EQ(parseAnswers("", kTable).wrongLine, 0u);
}

// Each value gives what the same line typed at the question gives.
TEST(AnswerFromLine, GivesWhatTheTypedLineGives) {
  const OptionQuestion& name = kTable[0].questions[0];
  const OptionQuestion& number = kTable[0].questions[1];
  // Option 190, whose yes and no write "2" and "0", so a key passed through unconverted would
  // show.
  const OptionQuestion& yesNo = kTable[0].questions[4];
  // Each case is two pairs: the question with the typed line, then the expected value, whose null
  // pointer only fills the place. A line of three blanks is a name for option 12 but the default 5
  // for the number.
  const std::pair<const OptionQuestion*, std::string> cases[][2] = {
      {{&name, ""}, {nullptr, "Anchor road"}},   {{&name, "   "}, {nullptr, "   "}},
      {{&number, ""}, {nullptr, "5"}},           {{&number, " 12 "}, {nullptr, "12"}},
      {{&number, "$F"}, {nullptr, "15"}},        {{&number, "   "}, {nullptr, "5"}},
      {{&yesNo, ""}, {nullptr, "0"}},            {{&yesNo, "y"}, {nullptr, "2"}},
      {{&yesNo, "N"}, {nullptr, "0"}},
  };
  for (const auto& c : cases) {
    const OptionAnswer answer = answerFromLine(*c[0].first, c[0].second);
    EXPECT_EQ(answer.value, std::optional<std::string>(c[1].second)) << c[0].first->option << " " << c[0].second;
  }
  // The same values through the questions as a preset answers them.
  ScriptedConsole console;
  PresetAnswers preset;
  // The preset holds what would be typed, not the converted values; askOption has to do the
  // conversion.
  preset.values = {{150, " 12 "}, {190, "y"}};
  EXPECT_EQ(askOption(console, number, preset), "12");
  EXPECT_EQ(askOption(console, yesNo, preset), "2");
  // The number appears with its blanks as given, though the answer is "12", and the y is shown as
  // the word Yes.
  EXPECT_EQ(console.transcript(),
            "{LightGray}Option 150.\n{Green}Matches a day (1-15, default is 5)\n: 12 \n"
            "{LightGray}Option 190.\nAllow it ? (Y/[N]){Green} Yes\n\n");
}

// With --defaults an answer left out is the default, shown as the operator would type it.
TEST(AnswerFromLine, TheDefaultsAreShownAsTyped) {
  ScriptedConsole console;
  PresetAnswers preset;
  // With no values set, each question gets an empty answer, and the screen must show the default
  // instead of an empty line.
  preset.defaults = true;
  EXPECT_EQ(askOption(console, kTable[1].questions[0], preset), "3");
  EXPECT_EQ(askOption(console, kTable[0].questions[0], preset), "Anchor road");
  EXPECT_EQ(console.text(),
            "Option 191.\nResurrections (0-60000, default is 3)\n:3\n"
            "Option 12.\nName of the place [Default is Anchor road]\n:Anchor road\n");
  // No scripted answer is left, and the preset answered both questions without one being needed.
  EXPECT_EQ(console.answersLeft(), 0u);
}

TEST(AnswersText, WritesEveryAskedOptionWithItsQuestionAndReadsBackTheSame) {
  // One value for each question in the table's order, the fixed "gold" included. "NO" and "2" are
  // what the yes-or-no questions write, and "60,000" is a grouped number.
  const std::vector<ConfigInsertion> insertions = {
      {3, {"Harbour  ", "15", "NO", "gold", "2"}, false, 12, 190},
      {5, {"60,000", "Ulgmog"}, false, 191, 196},
  };
  const std::string text = answersText("converter 0.17 to 0.18", kTable, insertions);
  // The fixed option 160 is missing from the text, the grouped number has lost its comma, and the
  // two blanks after Harbour are still there.
  EXPECT_EQ(text,
            "# The answers of a run of converter 0.17 to 0.18, one OPTION=VALUE a line, for --answers=FILE.\n"
            "# Option 12: Name of the place [Default is Anchor road]\n"
            "#   a name of up to 40 characters; nothing after the = gives Anchor road\n"
            "12=Harbour  \n"
            "# Option 150: Matches a day (1-15, default is 5)\n"
            "#   a number from 1 to 15; nothing after the = gives 5\n"
            "150=15\n"
            "# Option 149: Resurrect the King\n"
            "#   Y or N; nothing after the = gives Y\n"
            "149=N\n"
            "# Option 190: Allow it\n"
            "#   Y or N; nothing after the = gives N\n"
            "190=Y\n"
            "# Option 191: Resurrections (0-60000, default is 3)\n"
            "#   a number from 0 to 60,000; nothing after the = gives 3\n"
            "191=60000\n"
            "# Option 196: Quest-Master [Default is Ulgmog]\n"
            "#   a name of up to 20 characters; nothing after the = gives Ulgmog\n"
            "196=Ulgmog\n");
  // The written text is read with the same table, which closes the circle: written values to typed
  // answers and back to written values.
  const AnswersParsed parsed = parseAnswers(text, kTable);
  ASSERT_EQ(parsed.wrong, "");
  std::vector<std::string> values;
  for (const OptionInsertion& insertion : kTable) {
    for (const OptionQuestion& question : insertion.questions) {
      if (question.kind == AnswerKind::Fixed) continue;
      // at() throws if an asked option was not written, and the value of answerFromLine is there
      // because parseAnswers has already taken the same text.
      values.push_back(*answerFromLine(question, parsed.answers.values.at(question.option)).value);
    }
  }
  // The values of `insertions` without "gold", grouped again where the file had 60000.
  EXPECT_EQ(values, (std::vector<std::string>{"Harbour  ", "15", "NO", "2", "60,000", "Ulgmog"}));
}

TEST(VisibleText, ShowsControlCharactersAsCaretLetters) {
  // The escape becomes ^[ and the delete character, 127, becomes ^?, so neither can act on the
  // screen.
  EXPECT_EQ(visibleText("a\x1b[2Jb\tc\x7f\n"), "a^[[2Jb^Ic^?^J");
  // The two bytes of the accented letter are above 127 and must come through unchanged.
  EXPECT_EQ(visibleText("Caf\xC3\xA9"), "Caf\xC3\xA9");
}

// The host is built from the other three members, and members are initialised in the order they
// are declared, so it has to stay last.
struct DiskHost {
  MemoryDisk disk;
  ScriptedConsole console;
  SetClock clock{CalendarDate{2026, 12, 20}};
  Host host{console, disk, clock};
};

TEST(SavedAnswers, TakeOnlyAFileThatIsNewOrEmpty) {
  DiskHost h;
  h.disk.addFile("OUT\\EMPTY.TXT", {});
  h.disk.addFile("OUT\\FULL.TXT", bytesOf("x"));
  // The file A is there only to make OUT\SUB a directory.
  h.disk.addFile("OUT\\SUB\\A", bytesOf("x"));
  // The paths use the host's slash while the disk's own names use a backslash, so the cases also
  // go through the splitting of the path.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"OUT/NEW.TXT", std::nullopt},
      {"OUT/EMPTY.TXT", std::nullopt},
      {"OUT/FULL.TXT", "is not empty: the answers need a file of their own, new or empty"},
      {"OUT/SUB", "is a directory: the answers need a file of their own, new or empty"},
      {"NOWHERE/NEW.TXT", "cannot be made: the directory it goes into is not there"},
      {"OUT/", "names no file to write the answers to"},
  };
  for (const auto& [path, refusal] : cases) EXPECT_EQ(savedAnswersRefusal(h.disk, path), refusal) << path;
}

// Every operation of the save failed in turn: the answers are either whole under their name and
// durable, with the success line, or not there at all, with the line that says so; never a part of
// them, and no temporary file left.
TEST(SavedAnswers, AreWholeAndDurableOrNotThereWhateverOperationFails) {
  const std::string text = "150=5\n12=Harbour\n";
  std::uint64_t failures = 0;
  // There is no upper limit: the loop goes on to the next operation until a save ends without
  // reaching the fault, and returns there.
  for (std::uint64_t nth = 1;; ++nth) {
    for (const bool crash : {false, true}) {
      // A fresh disk for each round, so that nothing left by one fault can help or hinder the
      // next.
      DiskHost h;
      h.disk.addFile("OUT\\KEEP.TXT", bytesOf("the operator's"));
      h.disk.injectFault({.nth = nth, .error = kDiskWriteFailed, .crash = crash});
      // Stays empty when the crash is thrown, which keeps "gave no result" apart from false.
      std::optional<bool> saved;
      try {
        saved = saveAnswersFile(h.host, "OUT/ANSWERS.TXT", text);
      } catch (const DiskCrash&) {
      }
      if (!h.disk.faultStruck()) {
        ASSERT_EQ(saved, std::optional<bool>(true));
        EXPECT_EQ(h.console.text(), "The answers of this run are in OUT/ANSWERS.TXT.\n\n");
        EXPECT_EQ(h.disk.durableFiles().at("OUT\\ANSWERS.TXT"), bytesOf(text));
        EXPECT_EQ(h.disk.fileNames(), (std::vector<std::string>{"OUT\\ANSWERS.TXT", "OUT\\KEEP.TXT"}));
        // Guards the test itself: if the fault were never reached, the loop would end at once and
        // prove nothing.
        EXPECT_GT(failures, 3u);
        return;
      }
      SCOPED_TRACE("operation " + std::to_string(nth) + (crash ? ", crashed" : ", failed"));
      // After a crash only what the disk had made durable counts. After a plain failure the
      // program goes on, so the files are taken as they stand at that moment.
      std::map<std::string, Bytes> kept = h.disk.durableFiles();
      if (!crash) {
        kept.clear();
        for (const std::string& name : h.disk.fileNames()) kept[name] = *h.disk.contents(name);
      }
      EXPECT_EQ(kept.at("OUT\\KEEP.TXT"), bytesOf("the operator's"));
      // The answers may be there or not, but if they are, they must be whole. A crash can come
      // after the rename, so their presence is no error.
      if (const auto answers = kept.find("OUT\\ANSWERS.TXT"); answers != kept.end()) {
        EXPECT_EQ(answers->second, bytesOf(text));
      }
      if (!crash) {
        ++failures;
        EXPECT_EQ(kept.count("OUT\\QXANSWER.TMP"), 0u);
        // A fault doesn't always make the save fail: a failed look at the link, for one, is passed
        // over. So the checks for a refusal apply only when the save gave false.
        if (saved == std::optional<bool>(false)) {
          EXPECT_EQ(kept.count("OUT\\ANSWERS.TXT"), 0u);
          EXPECT_NE(h.console.text().find("OUT/ANSWERS.TXT"), std::string::npos);
          EXPECT_EQ(h.console.text().find("The answers of this run are in"), std::string::npos);
        }
      }
    }
  }
}

// The answers' rename takes place but the disk does not make it durable: the answers are whole under
// their name, and the line says so, rather than that they were not kept.
TEST(SavedAnswers, UnderTheirNameButNotDurableAreToldAsSuch) {
  const std::string text = "150=5\n12=Harbour\n";
  DiskHost h;
  h.disk.addDirectory("OUT");
  // Only the rename is hit, and it takes place all the same, so the code gets an error for a file
  // that is already under its new name.
  h.disk.injectFault({.nth = 1, .op = DiskOp::RenameAsIs, .notDurable = true});
  EXPECT_FALSE(saveAnswersFile(h.host, "OUT/ANSWERS.TXT", text));
  ASSERT_TRUE(h.disk.faultStruck());
  EXPECT_EQ(h.console.text(),
            "OUT/ANSWERS.TXT holds the answers, but the disk did not make that durable (error 101).\n");
  EXPECT_EQ(h.disk.contents("OUT\\ANSWERS.TXT"), std::optional<Bytes>(bytesOf(text)));
  // The temporary name must be gone, since the rename moved the file rather than copying it.
  EXPECT_EQ(h.disk.fileNames(), (std::vector<std::string>{"OUT\\ANSWERS.TXT"}));
}

TEST(ReadAnswersFile, ReadsThroughTheDiskAndShowsARefusalVisibly) {
  DiskHost h;
  h.disk.addFile("ANS\\GOOD.TXT", bytesOf("150=7\n"));
  h.disk.addFile("ANS\\BAD.TXT", bytesOf("150=7\n149=\x1b[2J\n"));
  // `defaults` is passed as true here and has to come back in the answers, since the file itself
  // can't say it.
  const std::optional<PresetAnswers> good = readAnswersFile(h.host, "ANS/GOOD.TXT", kTable, true);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->values, (std::map<std::int32_t, std::string>{{150, "7"}}));
  EXPECT_TRUE(good->defaults);
  // A good file is read without a word on the screen.
  EXPECT_EQ(h.console.text(), "");

  EXPECT_FALSE(readAnswersFile(h.host, "ANS/BAD.TXT", kTable, false));
  EXPECT_FALSE(readAnswersFile(h.host, "ANS/NONE.TXT", kTable, false));
  // The file is the one read without trouble above, so this refusal can come only from the failed
  // read.
  h.disk.injectFault({.nth = 1, .error = kReadPastEnd, .op = DiskOp::Read});
  EXPECT_FALSE(readAnswersFile(h.host, "ANS/GOOD.TXT", kTable, false));
  // Each refusal is one line that starts with the path as the caller gave it. The wrong value
  // isn't repeated, so the escape from BAD.TXT doesn't reach the screen.
  EXPECT_EQ(h.console.transcript(),
            "{LightCyan}ANS/BAD.TXT{LightRed}, line 2: option 149: the value holds a control character.\n"
            "{LightCyan}ANS/NONE.TXT{LightRed} cannot be read: there is no such file.\n"
            "{LightCyan}ANS/GOOD.TXT{LightRed} cannot be read (error 100).\n");
}

}  // namespace
}  // namespace quorvex
