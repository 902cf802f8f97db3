/*
 * Each colour change opens a piece and each write extends the last one, so showing them replays
 * both in order.
 */
#include "toolkit/recorded_text.h"

namespace quorvex {

void RecordedText::doSetColour(Colour colour) { pieces_.push_back({colour, {}}); }

void RecordedText::doWrite(std::string_view text) {
  // Text written before any colour change still needs a piece.
  if (pieces_.empty()) pieces_.push_back({colour(), {}});
  pieces_.back().text += text;
}

void RecordedText::showOn(Console& console) const {
  for (const Piece& piece : pieces_) {
    console.setColour(piece.colour);
    console.write(piece.text);
  }
}

}  // namespace quorvex
