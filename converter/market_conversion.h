// The conversion of one player market record from 0.17 to 0.18.
#pragma once

#include <optional>

#include "engine/record_conversion.h"
#include "records/generators.h"
#include "records/market_record.h"
#include "toolkit/clock.h"

namespace quorvex {

// Refuses a record whose byte_0002 lies outside 0..14, leaving the output record and the dates alone.
// Otherwise carries the fields over and stores today's date, taken from `dates` for this record.
std::optional<RangeViolation> convertMarketRecord(const MarketRecordV17& in, MarketRecordV18& out, DateSource& dates);
// The same with the date read straight from a clock.
std::optional<RangeViolation> convertMarketRecord(const MarketRecordV17& in, MarketRecordV18& out, Clock& clock);

// The conversion as the data-file pass runs it, on records wherever they lie, taking the run's dates.
extern const RecordConversion kMarketConversion;

}  // namespace quorvex
