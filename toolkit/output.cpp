/*
 * Each coloured write sets its colour before the text and does not set it back; the other
 * functions pass straight to the console.
 */
#include "toolkit/output.h"

namespace quorvex {

void writeColored(Console& console, Colour colour, std::string_view text) {
  console.setColour(colour);
  console.write(text);
}

void writeLineColored(Console& console, Colour colour, std::string_view text) {
  console.setColour(colour);
  console.write(text);
  console.endLine();
}

void writeBlankLine(Console& console) { console.endLine(); }

void clearScreen(Console& console) { console.clearScreen(); }

}  // namespace quorvex
