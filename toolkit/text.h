// Texts built for the screen and the configuration file, and typed text read as a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// Texts in memory hold at most this many characters.
inline constexpr std::size_t kTextCapacity = 255;

// `piece` `count` times, cut at 255 characters; empty for a count below 1.
std::string repeatText(std::int16_t count, std::string_view piece);
std::string plainNumberText(std::int32_t number);
// Digits grouped by commas: 60000 gives "60,000".
std::string numberText(std::int32_t number);
std::string upperCase(std::string_view text);
// The signed 32-bit number the text spells (decimal, or hexadecimal behind "$"), else 0.
std::int32_t textToNumber(std::string_view text);
// The number a typed answer spells, or nothing. Blanks before and after it are not part of it, and
// decimal digits may be grouped in threes by commas as numberText writes them ("12,345", not
// "1,2345"); otherwise it is what textToNumber reads: an optional sign, then decimal digits or "$"
// and hexadecimal digits, within the signed 32-bit range. An empty or blank text spells none.
std::optional<std::int32_t> typedNumber(std::string_view text);
// Text from a file made fit for the screen: every control character shown, so that no byte of a
// file, a name or a record can reach a terminal as an order to it, whatever the terminal is. Codes 0
// to 31 show as ^@ to ^_ (the line end too, unless `keepLineEnds`), 127 as ^?, and the C1 codes 128
// to 159, as one byte or as UTF-8, as \xNN. Every other byte stays.
std::string visibleText(std::string_view text, bool keepLineEnds = false);
// Cuts a text to at most `capacity` characters.
// Where a text of bytes is cut to keep at most `capacity` of them: at `capacity`, or before it where
// that would split a UTF-8 character, so that a typed name beyond ASCII never ends in part of one.
// Bytes that are no UTF-8 (a code page's letters) are cut at `capacity`, as ASCII is.
std::size_t utf8CutPoint(std::string_view text, std::size_t capacity);
// Cuts a text to at most `capacity` bytes, at utf8CutPoint.
std::string cutText(std::string_view text, std::size_t capacity);

}  // namespace quorvex
