// The conversion of one King record from 0.17 to 0.18.
#pragma once

#include <optional>

#include "engine/record_conversion.h"
#include "records/king_record.h"

namespace quorvex {

// Carries every field over to its 0.18 place and sets the three new fields to 5, 0 and 1. No value
// has a range, so it never refuses a record.
std::optional<RangeViolation> convertKingRecord(const KingRecordV17& in, KingRecordV18& out);

// The conversion as the data-file pass runs it, on records wherever they lie.
extern const RecordConversion kKingConversion;

}  // namespace quorvex
