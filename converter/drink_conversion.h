// The conversion of one drinks record from 0.17 to 0.18.
#pragma once

#include <optional>

#include "engine/record_conversion.h"
#include "records/drink_record.h"
#include "records/generators.h"
#include "toolkit/clock.h"

namespace quorvex {

// Refuses a record whose byte_0177 lies outside 0..9, leaving the output record and the dates alone.
// Otherwise carries the fields over and stores today's date, taken once from `dates` for this
// record, in both date fields.
std::optional<RangeViolation> convertDrinkRecord(const DrinkRecordV17& in, DrinkRecordV18& out, DateSource& dates);
// The same with the date read straight from a clock.
std::optional<RangeViolation> convertDrinkRecord(const DrinkRecordV17& in, DrinkRecordV18& out, Clock& clock);

// The conversion as the data-file pass runs it, on records wherever they lie, taking the run's dates.
extern const RecordConversion kDrinkConversion;

}  // namespace quorvex
