#include "toolkit/prompts.h"

#include <gtest/gtest.h>

#include "testsupport/scripted_console.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/output.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

TEST(ReadRangedNumberTest, AcceptsWhatFitsAndAsksAgainOtherwise) {
  struct Case {
    std::vector<std::string> answers;
    std::int32_t min, max;
    std::int32_t value;
    const char* transcript;
  };
  const Case cases[] = {
      {{""}, 0, 6, 0, "{LightGray}\n"},
      {{"abc"}, 0, 6, 0, "{LightGray}abc\n"},
      {{"5 "}, 0, 6, 0, "{LightGray}5 \n"},
      {{"  5"}, 0, 6, 5, "{LightGray}  5\n"},
      {{"$6"}, 0, 6, 6, "{LightGray}$6\n"},
      {{"7", "3"}, 0, 6, 3, "{LightGray}7\n{White}Try again (0..6)\n{Green}:3\n"},
      {{"", "15"}, 1, 15, 15, "{LightGray}\n{White}Try again (1..15)\n{Green}:15\n"},
      {{"60001", "60000"}, 0, 60000, 60000, "{LightGray}60001\n{White}Try again (0..60,000)\n{Green}:60000\n"},
      {{"99999999999", "1"}, 1, 9, 1, "{LightGray}99999999999\n{White}Try again (1..9)\n{Green}:1\n"},
  };
  for (const Case& c : cases) {
    ScriptedConsole console(c.answers);
    EXPECT_EQ(readRangedNumber(console, c.min, c.max), c.value) << c.answers.front();
    EXPECT_EQ(console.transcript(), c.transcript) << c.answers.front();
    EXPECT_EQ(console.answersLeft(), 0u);
  }
}

TEST(ReadRangedNumberTest, EndOfInputIsAFatalStopEvenWhereZeroDoesNotFit) {
  ScriptedConsole console({"0", "abc"});
  try {
    readRangedNumber(console, 1, 15);
    FAIL() << "no fatal stop";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.code(), 100);
  }
}

TEST(ReadLineTest, KeepsAtMost255CharactersAndDropsControlCharacters) {
  ScriptedConsole console({std::string(300, 'x'), "a\tb\x7f" "c\r"});
  EXPECT_EQ(readLine(console), std::string(255, 'x'));
  EXPECT_EQ(readLine(console), "abc");
  EXPECT_THROW(readLine(console), FatalStop);
}

TEST(AskYesNoTest, WritesTheQuestionInTheCurrentColourAndEchoesTheAnswerInGreen) {
  ScriptedConsole console;
  console.addKey('q');
  console.addKey('7');
  console.addKey(kOtherKey);
  console.addKey('n');
  writeLineColored(console, Colour::LightGray, "Option 149.");
  EXPECT_FALSE(askYesNo(console, "Resurrect King", 'Y'));
  EXPECT_EQ(console.transcript(), "{LightGray}Option 149.\nResurrect King ? ([Y]/N){Green} No\n\n");
}

TEST(AskYesNoTest, EnterTakesTheDefaultKey) {
  struct Case {
    char defaultKey;
    const char* key;
    bool yes;
    const char* text;
  };
  for (const Case& c : {Case{'Y', "", true, "Q ? ([Y]/N) Yes\n\n"}, Case{'y', "", true, "Q ? ([Y]/N) Yes\n\n"},
                        Case{'N', "", false, "Q ? (Y/[N]) No\n\n"}, Case{'X', "", false, "Q ? (Y/[N]) No\n\n"},
                        Case{'N', "y", true, "Q ? (Y/[N]) Yes\n\n"}, Case{'Y', "N", false, "Q ? ([Y]/N) No\n\n"}}) {
    ScriptedConsole console({c.key});
    EXPECT_EQ(askYesNo(console, "Q", c.defaultKey), c.yes) << c.defaultKey << c.key;
    EXPECT_EQ(console.text(), c.text);
  }
}

TEST(AskYesNoTest, EndOfInputIsAFatalStop) {
  ScriptedConsole console({"x", "z"});
  EXPECT_THROW(askYesNo(console, "Go ahead", 'N'), FatalStop);
}

TEST(PressAKeyTest, WaitsForOneKeyAndEndsTheLine) {
  ScriptedConsole console({"anything", "left"});
  writeColored(console, Colour::White, "x");
  pressAKey(console);
  EXPECT_EQ(console.transcript(), "{White}x*Press a key*\n");
  EXPECT_EQ(console.answersLeft(), 1u);
  ScriptedConsole ended;
  pressAKey(ended);  // end of input ends the wait
  EXPECT_EQ(ended.text(), "*Press a key*\n");
}

TEST(ShowColourListTest, NamesTheSixteenColoursInGreen) {
  ScriptedConsole console;
  showColourList(console);
  EXPECT_EQ(console.transcript(),
            "{Green}Choose from: Black, Blue, Green, Cyan, Red, Magenta,\n"
            "Brown, LightGray, DarkGray, LightBlue, LightGreen,\n"
            "LightCyan, LightRed, LightMagenta, Yellow, White\n");
}

TEST(FatalStopTest, BecomesItsLineOnALineOfItsOwnAndItsNumber) {
  ScriptedConsole console;
  int status = runWithFatalStop(console, [&]() -> int {
    writeColored(console, Colour::Green, "Converting ");
    fatalStop(103, "file size of DATA\\USERS.DAT");
  });
  EXPECT_EQ(status, 103);
  EXPECT_EQ(console.text(), "Converting \nRuntime error 103 at file size of DATA\\USERS.DAT.\n");
  EXPECT_EQ(runWithFatalStop(console, [] { return 7; }), 7);
}

}  // namespace
}  // namespace quorvex
