// What a key read takes from the Windows console's input events: one key press, as a terminal would
// have sent it.
//
// The console reports every key going down and coming up, the modifiers on their own, the mouse, the
// focus and changes of the window. A key press is a key going down that a terminal would send as
// bytes: a character (Enter as kEnterKey), or one of the keys that a terminal sends as an escape
// sequence (arrows, Home, End, Page Up and Down, Insert, Delete, the function keys), which give
// kOtherKey, as on a terminal. A character beyond ASCII, which a terminal sends as several UTF-8
// bytes, and a character typed with Alt, which it sends behind an escape, give kOtherKey too.
// Everything else is no key press of its own: key releases, modifiers, dead keys, the keypad digits of
// an Alt code (its character comes with the release of Alt), and events of other kinds.
//
// The event is a plain copy of what the program looks at in an INPUT_RECORD, so that the decoding
// is tested with recorded events on every host.
#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/console.h"

namespace quorvex {

struct ConsoleInputEvent {
  bool isKey = false;             // a KEY_EVENT; any other kind is not
  bool keyDown = false;           // bKeyDown
  std::uint16_t virtualKey = 0;   // wVirtualKeyCode
  char16_t character = 0;         // uChar.UnicodeChar; 0 for a key that gives none
  std::uint32_t controlKeys = 0;  // dwControlKeyState
};

// The virtual-key codes and control-key flags of the Windows API that the decoding looks at.
namespace console_keys {
inline constexpr std::uint16_t kShift = 0x10, kControl = 0x11, kAlt = 0x12;
inline constexpr std::uint16_t kClear = 0x0C;
inline constexpr std::uint16_t kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
inline constexpr std::uint16_t kInsert = 0x2D, kDelete = 0x2E;
inline constexpr std::uint16_t kNumpad0 = 0x60, kNumpad9 = 0x69;
inline constexpr std::uint16_t kF1 = 0x70, kF24 = 0x87;
inline constexpr std::uint32_t kRightAltPressed = 0x0001, kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004, kLeftCtrlPressed = 0x0008;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;
}  // namespace console_keys

// The key press that this event completes, or nothing. Each event is decoded on its own: a character
// beyond the first 65536 comes as two events, its two halves, and the second gives the key.
std::optional<Key> decodeConsoleKey(const ConsoleInputEvent& event);

}  // namespace quorvex
