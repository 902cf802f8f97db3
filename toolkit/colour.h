// The sixteen console colours of the game, numbered as the game numbers them.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvex {

enum class Colour : std::uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

std::string_view colourName(Colour colour);

// The ANSI SGR foreground code that shows the colour on a terminal. The game's 1 is blue and its 4
// red, the reverse of ANSI's own numbering.
int ansiForegroundCode(Colour colour);

}  // namespace quorvex
