// The conversion of one wanted record from 0.17 to 0.18.
#pragma once

#include <optional>

#include "engine/record_conversion.h"
#include "records/generators.h"
#include "records/wanted_record.h"
#include "toolkit/clock.h"

namespace quorvex {

// Carries the fields over and stores today's date, taken from `dates` for this record. No value
// has a range, so it never refuses a record.
std::optional<RangeViolation> convertWantedRecord(const WantedRecordV17& in, WantedRecordV18& out, DateSource& dates);
// The same with the date read straight from a clock.
std::optional<RangeViolation> convertWantedRecord(const WantedRecordV17& in, WantedRecordV18& out, Clock& clock);

// The conversion as the data-file pass runs it, on records wherever they lie, taking the run's dates.
extern const RecordConversion kWantedConversion;

}  // namespace quorvex
