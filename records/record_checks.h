// What a record's own bytes tell about it: a ranged field whose value lies outside its range, and
// the marks that every record of a layout shows, whoever wrote it (the programs or the game since).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/record_types.h"

namespace quorvex {

struct RangeViolation {
  std::string field;  // the field's name, with its element number for an array element: "bytes_0272[4]"
  int value;          // the value read as a signed 8-bit number
  ByteRange range;
  friend bool operator==(const RangeViolation&, const RangeViolation&) = default;
};

// The violation of one ranged field, if its value lies outside the range.
// The name becomes a string only for a value that is refused.
inline std::optional<RangeViolation> checkRange(std::string_view field, Byte value, ByteRange range) {
  if (range.holds(value)) return std::nullopt;
  return RangeViolation{std::string(field), static_cast<std::int8_t>(value), range};
}

// A text whose length byte lies within its capacity, as every writer of the game's files keeps it:
// the one mark of a text that play leaves standing (the game writes texts of any length the field
// takes, dates in any form, codes of any characters).
template <std::size_t N>
bool holdsText(const CountedString<N>& text) {
  return text.length <= N;
}

template <std::size_t N, std::size_t K>
bool holdsText(const std::array<CountedString<N>, K>& texts) {
  for (const auto& text : texts) {
    if (!holdsText(text)) return false;
  }
  return true;
}

}  // namespace quorvex
