// The Windows console's key decoding over recorded input events: what an operator's key presses look
// like in the console's input, and the key each gives.
#include "toolkit/console_key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

using namespace console_keys;

// These are Windows virtual-key codes: they name the key and not the character, so kKeyY goes with
// u'y' in one recording and with u'Y' in another. A letter's code is its capital in ASCII, 0x41
// for A.
constexpr std::uint16_t kKeyA = 0x41, kKeyY = 0x59, kReturn = 0x0D, kEscape = 0x1B, kOem7 = 0xDE, kCapsLock = 0x14;

// A press that types nothing, such as Shift or an arrow, carries character 0, so the decoder has
// to tell such keys apart by virtualKey.
ConsoleInputEvent down(std::uint16_t key, char16_t character, std::uint32_t controlKeys = 0) {
  return {.isKey = true, .keyDown = true, .virtualKey = key, .character = character, .controlKeys = controlKeys};
}
// A release carries its character as well: the 'y' of a released Y must not count twice, while the
// one that comes with the release of Alt must count.
ConsoleInputEvent up(std::uint16_t key, char16_t character, std::uint32_t controlKeys = 0) {
  return {.isKey = true, .keyDown = false, .virtualKey = key, .character = character, .controlKeys = controlKeys};
}
ConsoleInputEvent notAKey() { return {}; }

// The keys that a run of events gives, in order.
std::vector<Key> keysOf(const std::vector<ConsoleInputEvent>& events) {
  std::vector<Key> keys;
  for (const ConsoleInputEvent& event : events) {
    // Each event is decoded by a call of its own and adds at most one key, so the two halves of a
    // surrogate pair must give one key between them.
    if (auto key = decodeConsoleKey(event)) keys.push_back(*key);
  }
  return keys;
}

// The name becomes part of the test's name, so it must be unique and hold only letters and digits,
// or underscores.
struct Recording {
  std::string name;
  std::vector<ConsoleInputEvent> events;
  std::vector<Key> keys;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const Recording& r, std::ostream* out) { *out << r.name; }

class ConsoleKeys : public testing::TestWithParam<Recording> {};

// Comparing whole vectors also catches a surplus key, a missing one or a wrong order.
TEST_P(ConsoleKeys, GiveTheKeysATerminalWouldHaveSent) { EXPECT_EQ(keysOf(GetParam().events), GetParam().keys); }

// The arrow recording has seven events but expects six keys, since the release of kUp gives none.
// In the Alt code recording kRight comes without kEnhancedKey, as the numeric pad sends it, and
// must give nothing, so that 'Y' from the release of Alt is the one key.
INSTANTIATE_TEST_SUITE_P(
    Recordings, ConsoleKeys,
    testing::Values(
        Recording{"ALetterPressedAndReleased", {down(kKeyY, u'y'), up(kKeyY, u'y')}, {'y'}},
        Recording{"ShiftThenALetter",
                  {down(kShift, 0), down(kKeyY, u'Y', 0x10), up(kKeyY, u'Y', 0x10), up(kShift, 0)},
                  {'Y'}},
        Recording{"EnterIsTheEnterKey", {down(kReturn, u'\r'), up(kReturn, u'\r')}, {kEnterKey}},
        Recording{"CtrlEnterIsEnterToo", {down(kControl, 0, kLeftCtrlPressed), down(kReturn, u'\n', kLeftCtrlPressed)},
                  {kEnterKey}},
        Recording{"EscapeAloneIsItsCharacter", {down(kEscape, 0x1b)}, {0x1b}},
        Recording{"ACtrlLetterIsItsControlCode", {down(kControl, 0, kLeftCtrlPressed), down(kKeyA, 1, kLeftCtrlPressed)},
                  {1}},
        Recording{"EachArrowAndFunctionKeyIsOneOtherKey",
                  {down(kUp, 0, kEnhancedKey), up(kUp, 0, kEnhancedKey), down(kF1, 0), down(kF24, 0),
                   down(kDelete, 0, kEnhancedKey), down(kHome, 0, kEnhancedKey), down(kPageDown, 0, kEnhancedKey)},
                  {kOtherKey, kOtherKey, kOtherKey, kOtherKey, kOtherKey, kOtherKey}},
        Recording{"ModifiersCapsLockAndADeadKeyAloneAreNoKey",
                  {down(kShift, 0), down(kControl, 0), down(kAlt, 0), down(kCapsLock, 0), down(kOem7, 0),
                   up(kOem7, 0), up(kAlt, 0)},
                  {}},
        Recording{"ADeadKeyThenALetterIsTheComposedCharacter", {down(kOem7, 0), down(0x45, u'\u00e9')}, {kOtherKey}},
        Recording{"ACharacterBeyondAsciiIsOneOtherKey", {down(0x41, u'\u00e4'), up(0x41, u'\u00e4')}, {kOtherKey}},
        Recording{"ASurrogatePairIsOneKey", {down(0, u'\xd83d'), down(0, u'\xde00'), down(kKeyY, u'y')},
                  {kOtherKey, 'y'}},
        Recording{"AltWithALetterIsAnOtherKeyAsBehindAnEscape",
                  {down(kAlt, 0, kLeftAltPressed), down(kKeyY, u'y', kLeftAltPressed)}, {kOtherKey}},
        Recording{"AltGrTypesItsCharacter",
                  {down(0x51, u'@', kRightAltPressed | kLeftCtrlPressed)}, {'@'}},
        Recording{"AnAltCodeIsTheCharacterThatComesWithTheReleaseOfAlt",
                  {down(kAlt, 0, kLeftAltPressed), down(kNumpad0 + 8, 0, kLeftAltPressed),
                   up(kNumpad0 + 8, 0, kLeftAltPressed), down(kNumpad0 + 9, 0, kLeftAltPressed),
                   down(kRight, 0, kLeftAltPressed), up(kAlt, u'Y')},
                  {'Y'}},
        Recording{"TheMouseFocusAndWindowEventsAreNoKey", {notAKey(), notAKey(), down(kKeyY, u'n')}, {'n'}}),
    [](const testing::TestParamInfo<Recording>& info) { return info.param.name; });

}  // namespace
}  // namespace quorvex
