/*
 * Turns a console colour into its English name or its ANSI foreground code through two tables that
 * share one index, the colour's own number.
 */
#include "toolkit/colour.h"

#include <array>

namespace quorvex {

namespace {
constexpr std::array<std::string_view, 16> kNames = {
    "Black", "Blue",     "Green",     "Cyan",     "Red",     "Magenta",      "Brown",  "LightGray",
    "DarkGray", "LightBlue", "LightGreen", "LightCyan", "LightRed", "LightMagenta", "Yellow", "White"};
constexpr std::array<int, 16> kAnsiCodes = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
}  // namespace

// The mask keeps the index inside the 16 entries: a Colour cast from 17 reads as Blue.
std::string_view colourName(Colour colour) { return kNames[static_cast<std::size_t>(colour) & 15]; }

int ansiForegroundCode(Colour colour) { return kAnsiCodes[static_cast<std::size_t>(colour) & 15]; }

}  // namespace quorvex
