/*
 * Turns console input into checked answers: a length-limited line, a number in a range, or a yes
 * or no. Lines come through readLine and keys through awaitKey; both raise a fatal stop when input
 * has ended, so the retry loops built on them cannot spin on an exhausted console. The yes/no
 * functions share one pair of writers, which keeps asked and preset answers identical on screen.
 */
#include "toolkit/prompts.h"

#include "toolkit/error_numbers.h"
#include "toolkit/fatal_stop.h"
#include "toolkit/output.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {

Key awaitKey(Console& console) {
  auto key = console.readKey();
  if (!key) fatalStop(kReadPastEnd, std::string(kEndOfInputWhere));
  return *key;
}

}  // namespace

std::string readLine(Console& console) {
  auto line = console.readLine();
  if (!line) fatalStop(kReadPastEnd, std::string(kEndOfInputWhere));
  // The whole line is already taken, so the excess is dropped, not left for the next question: 300
  // characters give 255.
  return cutText(*line, kTextCapacity);
}

std::int32_t readRangedNumber(Console& console, std::int32_t min, std::int32_t max,
                              std::optional<std::int32_t> defaultNumber) {
  for (;;) {
    const std::string line = readLine(console);
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    // Without a default, a blank line leaves this empty and is asked again like unreadable text. A
    // default gets the same range test: 0 for 1..15 is refused.
    const std::optional<std::int32_t> value = blank ? defaultNumber : typedNumber(line);
    if (value && *value >= min && *value <= max) return *value;
    writeLineColored(console, Colour::White, "Try again (" + numberText(min) + ".." + numberText(max) + ")");
    writeColored(console, Colour::Green, ":");
  }
}

namespace {

// Any other character means No: 'X' shows (Y/[N]).
bool isDefaultYes(char defaultKey) { return defaultKey == 'Y' || defaultKey == 'y'; }

void writeYesNoQuestion(Console& console, std::string_view question, bool defaultYes) {
  console.write(std::string(question) + (defaultYes ? " ? ([Y]/N)" : " ? (Y/[N])"));
}

void writeYesNoAnswer(Console& console, bool yes) {
  writeLineColored(console, Colour::Green, yes ? " Yes" : " No");
  writeBlankLine(console);
}

}  // namespace

bool askYesNo(Console& console, std::string_view question, char defaultKey, std::string_view asked) {
  const bool defaultYes = isDefaultYes(defaultKey);
  writeYesNoQuestion(console, question, defaultYes);
  bool yes;
  for (;;) {
    Key key = awaitKey(console);
    if (key == kEnterKey) {
      yes = defaultYes;
      break;
    }
    if (key == 'y' || key == 'Y') {
      yes = true;
      break;
    }
    if (key == 'n' || key == 'N') {
      yes = false;
      break;
    }
    // Passed over, a line would shift every later answer onto the question before it.
    if (console.keyCameAsLine()) {
      // The question still stands on an unfinished line; ending it lets later output start on its
      // own.
      console.endOpenLine();
      throw RefusedAnswer("Line " + std::to_string(console.linesTaken()) +
                          " of the answers gives neither Y nor N for " + std::string(asked) + ".");
    }
  }
  writeYesNoAnswer(console, yes);
  return yes;
}

void showYesNoAnswered(Console& console, std::string_view question, char defaultKey, bool yes) {
  writeYesNoQuestion(console, question, isDefaultYes(defaultKey));
  writeYesNoAnswer(console, yes);
}

// Calls readKey directly, because awaitKey would make ended input fatal.
void pressAKey(Console& console) {
  console.write("*Press a key*");
  console.readKey();  // end of input simply ends the wait
  writeBlankLine(console);
}

void showColourList(Console& console) {
  writeLineColored(console, Colour::Green, "Choose from: Black, Blue, Green, Cyan, Red, Magenta,");
  writeLineColored(console, Colour::Green, "Brown, LightGray, DarkGray, LightBlue, LightGreen,");
  writeLineColored(console, Colour::Green, "LightCyan, LightRed, LightMagenta, Yellow, White");
}

}  // namespace quorvex
