// Coloured console output.
#pragma once

#include <string_view>

#include "toolkit/colour.h"
#include "toolkit/console.h"

namespace quorvex {

// The horizontal rule character (a single horizontal line), in UTF-8.
inline constexpr std::string_view kRuleCharacter = "\u2500";

void writeColored(Console& console, Colour colour, std::string_view text);
void writeLineColored(Console& console, Colour colour, std::string_view text);
void writeBlankLine(Console& console);
void clearScreen(Console& console);

}  // namespace quorvex
