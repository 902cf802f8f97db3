/*
 * Keeps the state that callers ask about (colour, cursor at line start, unread text, lines taken)
 * around the virtual calls that do the input and output. The free functions below reduce raw input
 * to one key.
 */
#include "toolkit/console.h"

namespace quorvex {

void Console::setColour(Colour colour) {
  // The first call goes through even for LightGray, the initial value of colour_, because nothing
  // has set the real colour yet.
  if (colourSet_ && colour == colour_) return;
  colour_ = colour;
  colourSet_ = true;
  doSetColour(colour);
}

void Console::write(std::string_view text) {
  if (text.empty()) return;
  doWrite(text);
  atLineStart_ = text.back() == '\n';
  if (text.find_first_not_of('\n') != std::string_view::npos) shownSinceLastRead_ = true;
}

void Console::endOpenLine() {
  if (!atLineStart_) endLine();
}

void Console::clearScreen() {
  doClearScreen();
  atLineStart_ = true;
}

std::optional<std::string> Console::readLine() {
  auto line = doReadLine();
  // Cleared at end of input too, unlike the line count.
  shownSinceLastRead_ = false;
  // The Enter that ended the line moved the cursor to the next line.
  if (line) {
    atLineStart_ = true;
    ++linesTaken_;
  }
  return line;
}

std::optional<Key> Console::readKey() {
  auto key = doReadKey();
  shownSinceLastRead_ = false;
  if (key && keyCameAsLine()) ++linesTaken_;
  return key;
}

std::string withoutControlCharacters(std::string_view line) {
  std::string kept;
  kept.reserve(line.size());
  for (char c : line) {
    auto code = static_cast<unsigned char>(c);
    if (code >= 32 && code != 127) kept.push_back(c);
  }
  return kept;
}

Key keyFromByte(unsigned char byte) {
  if (byte == '\r' || byte == '\n') return kEnterKey;
  return byte;
}

Key keyFromLine(std::string_view line) {
  if (line.empty()) return kEnterKey;
  // A lone escape byte is too short for this and stays character 27; "yes" gives 'y', and the
  // bytes C3 A9 give kOtherKey.
  if (line.size() >= 2) {
    const auto lead = static_cast<unsigned char>(line[0]);
    const auto next = static_cast<unsigned char>(line[1]);
    if (lead == 0x1b) return kOtherKey;                                           // an escape sequence
    if (lead >= 0xc2 && lead <= 0xf4 && (next & 0xc0) == 0x80) return kOtherKey;  // a UTF-8 character
  }
  return keyFromByte(static_cast<unsigned char>(line[0]));
}

}  // namespace quorvex
