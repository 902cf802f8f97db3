// The conversion of one player record from 0.19 (the 0.18 layout) to 0.20.
#pragma once

#include <optional>

#include "engine/record_conversion.h"
#include "records/player_record_v18.h"
#include "records/player_record_v20.h"

namespace quorvex {

// Converts `in` into the run's one output record `out`, which keeps its bytes from record to record:
// text bytes behind each new text and the reserved fields are neither read nor written. Every other
// field is carried, code15_1330 included; int16_1353 and the new int16_1355 become 5.
//
// A record whose ranged fields do not fit their ranges is refused with the first violation in
// layout order; then `out` is left as it was.
std::optional<RangeViolation> upgradePlayerRecord(const PlayerRecordV18& in, PlayerRecordV20& out);

// The conversion as the data-file pass runs it, on records wherever they lie.
extern const RecordConversion kPlayerUpgrade;

}  // namespace quorvex
