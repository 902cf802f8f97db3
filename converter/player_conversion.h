// The conversion of one player record from 0.17 to 0.18.
#pragma once

#include <optional>

#include "engine/record_conversion.h"
#include "records/generators.h"
#include "records/player_record_v17.h"
#include "records/player_record_v18.h"

namespace quorvex {

// Every converted player record draws one code of this many characters.
inline constexpr int kPlayerCodeLength = 15;

// Converts `in` into the run's one output record `out`, which keeps its bytes from record to record:
// text bytes behind each new text and the reserved fields are not written. The new fields get their
// starting values and code15_1330 a fresh 15-character code drawn from `codes`.
//
// A record whose ranged fields do not fit their 0.18 ranges is refused with the first violation in
// layout order; then `out` is left as it was and no code is drawn.
std::optional<RangeViolation> convertPlayerRecord(const PlayerRecordV17& in, PlayerRecordV18& out,
                                                  RandomGenerator& codes);

// The conversion as the data-file pass runs it, on records wherever they lie, drawing the run's codes.
extern const RecordConversion kPlayerConversion;

}  // namespace quorvex
