// The console seam: everything the programs show and read goes through one Console.
//
// The base class keeps the current colour and whether the cursor stands at the start of a line; the
// implementations (the real terminal or pipe, and the scripted console of the tests) only move bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/colour.h"

namespace quorvex {

// A key press as the programs see it: a character code (0 to 255), Enter, or a key that sent several
// bytes at once (an arrow, a function key), which no question answers to.
using Key = int;
inline constexpr Key kEnterKey = 13;
inline constexpr Key kOtherKey = -1;

class Console {
 public:
  virtual ~Console() = default;

  // Makes `colour` the current colour; later text shows in it until the next change.
  void setColour(Colour colour);
  Colour colour() const { return colour_; }

  // Writes text at the cursor in the current colour.
  void write(std::string_view text);
  void endLine() { write("\n"); }
  // Ends the open line, if any, so that what follows stands on a line of its own.
  void endOpenLine();
  bool atLineStart() const { return atLineStart_; }

  void clearScreen();

  // One typed line without its line end and with control characters dropped; nothing at end of input.
  std::optional<std::string> readLine();
  // One key press, not echoed; nothing at end of input.
  std::optional<Key> readKey();

  // Whether the last key read came from a line of a pipe or a file, not from a key press: such a
  // line answers its question or nothing, it is never a stray key.
  virtual bool keyCameAsLine() const { return false; }
  // The lines of a pipe or a file taken so far, each line read and each key that came as a line.
  std::size_t linesTaken() const { return linesTaken_; }

  // Whether the output has failed, so that what is written is dropped.
  virtual bool outputLost() const { return false; }

  // Whether text has been written since the last line or key was read: lines that the operator may
  // not have had the time to read yet. A screen that ends at a key press ("*Press a key*") has been
  // read; line ends and a cleared screen alone show nothing new.
  bool shownSinceLastRead() const { return shownSinceLastRead_; }

 protected:
  virtual void doSetColour(Colour colour) = 0;
  virtual void doWrite(std::string_view text) = 0;
  virtual void doClearScreen() = 0;
  virtual std::optional<std::string> doReadLine() = 0;
  virtual std::optional<Key> doReadKey() = 0;

 private:
  Colour colour_ = Colour::LightGray;
  bool colourSet_ = false;
  bool atLineStart_ = true;
  bool shownSinceLastRead_ = false;
  std::size_t linesTaken_ = 0;
};

// Drops control characters (codes 0 to 31 and 127) from a typed line, so that an answer can never
// break a line-per-option file.
std::string withoutControlCharacters(std::string_view line);

// The key that one byte of input stands for: CR and LF are Enter.
Key keyFromByte(unsigned char byte);

// The key that a line read from a file or a pipe stands for where a key press is asked for: Enter
// for an empty line, a multi-byte key (an escape sequence, a UTF-8 character) given whole as the one
// other key it is, and otherwise its first character.
Key keyFromLine(std::string_view line);

}  // namespace quorvex
