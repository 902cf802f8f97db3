// The conversion of one quest record from 0.17 to 0.18.
#pragma once

#include <optional>

#include "engine/record_conversion.h"
#include "records/generators.h"
#include "records/quest_record.h"
#include "toolkit/clock.h"

namespace quorvex {

// Refuses a record whose ranged bytes do not fit their 0.18 ranges, naming the first such field in
// layout order; the output record and the dates are then left alone. Otherwise carries the fields
// over and stores today's date, taken from `dates` for this record.
std::optional<RangeViolation> convertQuestRecord(const QuestRecordV17& in, QuestRecordV18& out, DateSource& dates);
// The same with the date read straight from a clock.
std::optional<RangeViolation> convertQuestRecord(const QuestRecordV17& in, QuestRecordV18& out, Clock& clock);

// The conversion as the data-file pass runs it, on records wherever they lie, taking the run's dates.
extern const RecordConversion kQuestConversion;

}  // namespace quorvex
