// Questions put to the operator: typed lines, numbers in a range, yes/no keys, the final key press.
//
// End of input while an answer is awaited is a fatal stop with error 100; at pressAKey it only ends
// the wait.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/console.h"

namespace quorvex {

// Where the fatal stop at the end of the input while an answer is awaited says it stopped (error 100).
inline constexpr std::string_view kEndOfInputWhere = "read of console input";

std::string readLine(Console& console);
std::int32_t readRangedNumber(Console& console, std::int32_t min, std::int32_t max);
bool askYesNo(Console& console, std::string_view question, char defaultKey);
void pressAKey(Console& console);
void showColourList(Console& console);

}  // namespace quorvex
