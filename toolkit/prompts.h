// Questions put to the operator: typed lines, numbers in a range, yes/no keys, the final key press.
//
// End of input while an answer is awaited is a fatal stop with error 100; at pressAKey it only ends
// the wait.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "toolkit/console.h"

namespace quorvex {

// Where the fatal stop at the end of the input while an answer is awaited says it stopped (error 100).
inline constexpr std::string_view kEndOfInputWhere = "read of console input";

std::string readLine(Console& console);
// Reads lines until one gives a number from min to max (typedNumber: blanks around it dropped, commas
// between groups of three digits allowed) and returns it. An empty or blank line gives the default
// the question names, as if it had been typed; where it names none, such a line spells no number.
// A line that spells no number, or one outside the range, is answered with "Try again (min..max)".
std::int32_t readRangedNumber(Console& console, std::int32_t min, std::int32_t max,
                              std::optional<std::int32_t> defaultNumber = std::nullopt);
// A line of a pipe or a file that answers a Y/N question with neither Y, N nor nothing: the run stops
// there, before anything changes, rather than pass the line over and read every later answer from
// the line after it. `what()` names the line and the question, and holds no text of the line.
class RefusedAnswer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Asks a Y/N question: Y, N (either case) or Enter for the default. At the keyboard any other key
// does nothing; a line of a pipe or a file that begins with any other character is a RefusedAnswer,
// which names the question as `asked` ("the confirmation", "option 149").
bool askYesNo(Console& console, std::string_view question, char defaultKey, std::string_view asked = "the question");
// The question and its answer as askYesNo shows them, for an answer given beforehand.
void showYesNoAnswered(Console& console, std::string_view question, char defaultKey, bool yes);
void pressAKey(Console& console);
void showColourList(Console& console);

}  // namespace quorvex
