// What a record conversion hands back to the data-file pass.
//
// A conversion first checks every ranged field of the record just read; a record with a value outside
// its new range is refused before anything is converted, so it draws no code and leaves the output
// buffer as it was. The pass then stops and leaves the data file unchanged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/record_types.h"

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

// Converts the record in the pass's input buffer into its output buffer, or refuses it.
using RecordConversion = std::function<std::optional<RangeViolation>()>;

}  // namespace quorvex
