#include "toolkit/console_key_decoder.h"

namespace quorvex {

namespace {

using namespace console_keys;

// The keys that a terminal sends as an escape sequence.
bool sendsEscapeSequence(std::uint16_t key) {
  switch (key) {
    case kPageUp: case kPageDown: case kEnd: case kHome:
    case kLeft: case kUp: case kRight: case kDown:
    case kInsert: case kDelete: case kClear:
      return true;
    default:
      return key >= kF1 && key <= kF24;
  }
}

// A keypad digit (with Num Lock on, or the same keys with it off: those are not enhanced keys)
// pressed while Alt is held: a digit of an Alt code.
bool isAltCodeDigit(const ConsoleInputEvent& event) {
  if ((event.controlKeys & (kLeftAltPressed | kRightAltPressed)) == 0) return false;
  if (event.virtualKey >= kNumpad0 && event.virtualKey <= kNumpad9) return true;
  return (event.controlKeys & kEnhancedKey) == 0 &&
         (event.virtualKey == kInsert || event.virtualKey == kEnd || event.virtualKey == kDown ||
          event.virtualKey == kPageDown || event.virtualKey == kLeft || event.virtualKey == kClear ||
          event.virtualKey == kRight || event.virtualKey == kHome || event.virtualKey == kUp ||
          event.virtualKey == kPageUp);
}

// Alt without Ctrl: AltGr, which types the characters of many layouts, is reported as both.
bool altAlone(std::uint32_t controlKeys) {
  return (controlKeys & (kLeftAltPressed | kRightAltPressed)) != 0 &&
         (controlKeys & (kLeftCtrlPressed | kRightCtrlPressed)) == 0;
}

}  // namespace

std::optional<Key> decodeConsoleKey(const ConsoleInputEvent& event) {
  if (!event.isKey) return std::nullopt;
  const char16_t c = event.character;
  // The character of an Alt code comes with the release of Alt.
  const bool altCodeCharacter = !event.keyDown && event.virtualKey == kAlt && c != 0;
  if (!event.keyDown && !altCodeCharacter) return std::nullopt;

  if (c == 0) {
    if (isAltCodeDigit(event)) return std::nullopt;
    if (sendsEscapeSequence(event.virtualKey)) return kOtherKey;
    return std::nullopt;  // a modifier, a dead key, or a key that sends nothing
  }
  if (c >= 0xD800 && c <= 0xDBFF) return std::nullopt;  // the first half: the second ends the key
  if (c >= 0xDC00 && c <= 0xDFFF) return kOtherKey;
  if (c == u'\r' || c == u'\n') return kEnterKey;
  if (c >= 0x80) return kOtherKey;
  if (!altCodeCharacter && altAlone(event.controlKeys)) return kOtherKey;
  return static_cast<Key>(c);
}

}  // namespace quorvex
