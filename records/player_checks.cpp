/*
 * Builds the refusal of one array element, as findPlayerRangeViolation needs it.
 */
#include "records/player_checks.h"

namespace quorvex {

RangeViolation elementRangeViolation(std::string_view field, std::size_t k, Byte value, const ByteRange& range) {
  // The value must already lie outside the range, because the result is dereferenced without a
  // test. Elements are numbered from 1, so k = 3 gives "[4]".
  return *checkRange(std::string(field) + "[" + std::to_string(k + 1) + "]", value, range);
}

}  // namespace quorvex
