// Questions put to the operator: typed lines, numbers in a range, yes/no keys, the final key press.
//
// End of input while an answer is awaited is a fatal stop with error 100; at pressAKey it only ends
// the wait.
#pragma once

#include <cstdint>
#include <optional>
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
bool askYesNo(Console& console, std::string_view question, char defaultKey);
void pressAKey(Console& console);
void showColourList(Console& console);

}  // namespace quorvex
