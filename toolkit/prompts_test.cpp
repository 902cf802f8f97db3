#include "toolkit/prompts.h"

#include <gtest/gtest.h>

#include <optional>

#include "testsupport/scripted_console.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/output.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// Each answer with what it gives: its number, or the Try again line and the next answer. The line
// read is echoed as typed whatever becomes of it.
TEST(ReadRangedNumberTest, TakesANumberBetweenBlanksOrTheNamedDefaultAndAsksAgainOtherwise) {
  constexpr std::optional<std::int32_t> kNoDefault;
  struct Case {
    std::vector<std::string> answers;
    std::int32_t min, max;
    std::optional<std::int32_t> defaultNumber;
    std::int32_t value;
    const char* transcript;
  };
  const Case cases[] = {
      // An empty line takes the named default; without one it spells no number.
      {{""}, 0, 6, 2, 2, "{LightGray}\n"},
      {{"", "3"}, 0, 6, kNoDefault, 3, "{LightGray}\n{White}Try again (0..6)\n{Green}:3\n"},
      {{"", "15"}, 1, 15, kNoDefault, 15, "{LightGray}\n{White}Try again (1..15)\n{Green}:15\n"},
      {{""}, 1, 15, 5, 5, "{LightGray}\n"},
      // The default counts as typed: one outside the range is asked again like any other number.
      {{"", "3"}, 1, 15, 0, 3, "{LightGray}\n{White}Try again (1..15)\n{Green}:3\n"},
      // A line of blanks is an empty line.
      {{"   "}, 0, 300, 25, 25, "{LightGray}   \n"},
      {{"   ", "4"}, 0, 6, kNoDefault, 4, "{LightGray}   \n{White}Try again (0..6)\n{Green}:4\n"},
      // Blanks around a number are not part of it.
      {{"5 "}, 0, 6, 2, 5, "{LightGray}5 \n"},
      {{" 5"}, 0, 6, 2, 5, "{LightGray} 5\n"},
      {{"  5  "}, 0, 6, 2, 5, "{LightGray}  5  \n"},
      // A line that spells no number is asked again, the named default notwithstanding.
      {{"abc", "1"}, 0, 6, 2, 1, "{LightGray}abc\n{White}Try again (0..6)\n{Green}:1\n"},
      {{"5x", "5"}, 0, 6, 2, 5, "{LightGray}5x\n{White}Try again (0..6)\n{Green}:5\n"},
      {{"1.5", "0"}, 0, 6, 2, 0, "{LightGray}1.5\n{White}Try again (0..6)\n{Green}:0\n"},
      // Commas between groups of three digits, as numberText writes them.
      {{"12,345"}, 0, 60000, 5, 12345, "{LightGray}12,345\n"},
      {{"60,000"}, 0, 60000, 5, 60000, "{LightGray}60,000\n"},
      {{"1,2345", "7"}, 0, 60000, 5, 7, "{LightGray}1,2345\n{White}Try again (0..60,000)\n{Green}:7\n"},
      // Sign and hexadecimal, as before.
      {{"-0"}, 0, 6, 2, 0, "{LightGray}-0\n"},
      {{"+7"}, 0, 9, 2, 7, "{LightGray}+7\n"},
      {{"$1F"}, 0, 50, 5, 31, "{LightGray}$1F\n"},
      {{"$6"}, 0, 6, 2, 6, "{LightGray}$6\n"},
      {{"2147483648", "9"}, 0, 9, 2, 9, "{LightGray}2147483648\n{White}Try again (0..9)\n{Green}:9\n"},
      {{"99999999999", "1"}, 1, 9, 5, 1, "{LightGray}99999999999\n{White}Try again (1..9)\n{Green}:1\n"},
      // The ends of the range belong to it; one beyond either end does not.
      {{"0"}, 0, 9999, 5, 0, "{LightGray}0\n"},
      {{"9999"}, 0, 9999, 5, 9999, "{LightGray}9999\n"},
      {{"-1", "10000", "9,999"}, 0, 9999, 5, 9999,
       "{LightGray}-1\n{White}Try again (0..9,999)\n{Green}:10000\n{White}Try again (0..9,999)\n{Green}:9,999\n"},
      {{"0", "1"}, 1, 15, 5, 1, "{LightGray}0\n{White}Try again (1..15)\n{Green}:1\n"},
      {{"16", "15"}, 1, 15, 5, 15, "{LightGray}16\n{White}Try again (1..15)\n{Green}:15\n"},
      {{"60001", "60000"}, 0, 60000, 5, 60000, "{LightGray}60001\n{White}Try again (0..60,000)\n{Green}:60000\n"},
      {{"-2147483648"}, -2147483647 - 1, 2147483647, kNoDefault, -2147483647 - 1, "{LightGray}-2147483648\n"},
      {{"2,147,483,647"}, -2147483647 - 1, 2147483647, kNoDefault, 2147483647, "{LightGray}2,147,483,647\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE('"' + c.answers.front() + '"');
    ScriptedConsole console(c.answers);
    EXPECT_EQ(readRangedNumber(console, c.min, c.max, c.defaultNumber), c.value);
    EXPECT_EQ(console.transcript(), c.transcript);
    EXPECT_EQ(console.answersLeft(), 0u);
  }
}

TEST(ReadRangedNumberTest, EndOfInputIsAFatalStopAfterAnswersThatDoNotFit) {
  ScriptedConsole console({"0", "abc", ""});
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
  ScriptedConsole console;
  console.addKey('x');
  console.addKey('z');
  EXPECT_THROW(askYesNo(console, "Go ahead", 'N'), FatalStop);
}

// At the keyboard a key other than Y, N and Enter does nothing; a line of a pipe or a file that
// stands for such a key stops at once, naming its line and the question.
TEST(AskYesNoTest, ALineThatIsNoYesOrNoIsRefusedWithItsLine) {
  ScriptedConsole keyboard;
  keyboard.addKey('x');
  keyboard.addKey(kOtherKey);
  keyboard.addKey('n');
  EXPECT_FALSE(askYesNo(keyboard, "Q", 'Y', "option 149"));
  EXPECT_EQ(keyboard.text(), "Q ? ([Y]/N) No\n\n");

  for (const char* line : {"x", " Y", "7"}) {
    ScriptedConsole piped({"a name", line, "Y"});
    readLine(piped);
    try {
      askYesNo(piped, "Q", 'Y', "option 149");
      ADD_FAILURE() << "taken: " << line;
    } catch (const RefusedAnswer& refused) {
      EXPECT_STREQ(refused.what(), "Line 2 of the answers gives neither Y nor N for option 149.");
    }
    EXPECT_EQ(piped.text(), "a name\nQ ? ([Y]/N)\n") << line;
    EXPECT_EQ(piped.answersLeft(), 1u) << "read past the refused line";
  }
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
