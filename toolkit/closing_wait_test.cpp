#include "toolkit/closing_wait.h"

#include <gtest/gtest.h>

#include <functional>

#include "testsupport/scripted_console.h"
#include "toolkit/output.h"
#include "toolkit/prompts.h"

using namespace quorvex::testsupport;

namespace quorvex {
namespace {

// What GetConsoleProcessList, GetConsoleWindow and GetConsoleMode on the three standard streams
// answer for each way of starting a program. The Wine rows were recorded from a probe under Wine 8;
// the others are what Windows answers for those starts.
TEST(ClosingWaitTest, OnlyAConsoleOfTheProgramsOwnWithAWindowAndEveryStreamOnItWaits) {
  struct Case {
    const char* start;
    ConsoleAnswers answers;
    bool waits;
  };
  const Case cases[] = {
      {"double click from Explorer", {1, true, true, true, true}, true},
      {"Wine started from a terminal, which makes a console for the program", {1, true, true, true, true}, true},
      {"typed in cmd, which shares its console", {2, true, true, true, true}, false},
      {"Wine: cmd /c from a terminal, three processes on the console", {3, true, true, true, true}, false},
      {"a script started by a double click: cmd and the program", {2, true, true, true, true}, false},
      {"Wine with pipes and files, as the tests start it: no console", {0, false, false, false, false}, false},
      {"detached, with no console at all", {0, false, true, true, true}, false},
      {"a console of its own without a window (CREATE_NO_WINDOW), streams on it", {1, false, true, true, true}, false},
      {"Wine: a new console without a display", {1, false, false, false, false}, false},
      {"own console, answers from a file", {1, true, false, true, true}, false},
      {"own console, output to a file", {1, true, true, false, true}, false},
      {"own console, errors to a file", {1, true, true, true, false}, false},
      {"own console, every stream a pipe", {1, true, false, false, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(windowClosesWithProgram(c.answers), c.waits) << c.start;
}

TEST(ClosingWaitTest, TheWaitStandsApartInWhiteAndTakesOneKey) {
  struct Case {
    const char* before;  // what the program wrote last, in light red
    std::vector<std::string> input;
    const char* transcript;
  };
  const Case cases[] = {
      {"Aborted.\n", {"x", "left"}, "{LightRed}Aborted.\n\n{White}Press a key to close this window.\n"},
      // A line left open is ended first.
      {"Converting...", {"x"}, "{LightRed}Converting...\n\n{White}Press a key to close this window.\n"},
      // The end of the input ends the wait, with no fatal stop.
      {"Aborted.\n", {}, "{LightRed}Aborted.\n\n{White}Press a key to close this window.\n"},
  };
  for (const Case& c : cases) {
    ScriptedConsole console(c.input);
    writeColored(console, Colour::LightRed, c.before);
    awaitClosingKey(console);
    EXPECT_EQ(console.transcript(), c.transcript) << c.before;
    EXPECT_EQ(console.answersLeft(), c.input.empty() ? 0u : c.input.size() - 1) << "one key, no more";
    EXPECT_FALSE(console.shownSinceLastRead());
    EXPECT_TRUE(console.atLineStart());
  }
}

// The programs wait at the end only where their last lines are unread: after "*Press a key*" they
// are not, and line ends or a cleared screen behind it show nothing new.
TEST(ClosingWaitTest, WhatIsShownSinceTheLastReadIsWhatTheWindowMustKeep) {
  struct Case {
    const char* ending;
    std::function<void(Console&)> steps;
    bool unread;
  };
  const Case cases[] = {
      {"nothing written", [](Console&) {}, false},
      {"a line with nothing read", [](Console& c) { writeLineColored(c, Colour::White, "DONE!"); }, true},
      {"the final key", [](Console& c) { writeLineColored(c, Colour::White, "DONE!"); pressAKey(c); }, false},
      {"line ends and a clearing after the key",
       [](Console& c) {
         pressAKey(c);
         writeBlankLine(c);
         clearScreen(c);
       },
       false},
      {"a refusal after a yes",
       [](Console& c) {
         askYesNo(c, "Go ahead", 'N');
         writeLineColored(c, Colour::LightRed, "Aborted.");
       },
       true},
      {"a typed line and its echo", [](Console& c) { readLine(c); }, false},
      {"a line after a typed line",
       [](Console& c) {
         readLine(c);
         c.write("Runtime error 100 at read of console input.\n");
       },
       true},
  };
  for (const Case& c : cases) {
    ScriptedConsole console({"n", "more"});
    c.steps(console);
    EXPECT_EQ(console.shownSinceLastRead(), c.unread) << c.ending;
  }
}

}  // namespace
}  // namespace quorvex
