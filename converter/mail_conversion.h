// The conversion of one mail record from 0.17 to 0.18.
#pragma once

#include <optional>

#include "engine/record_conversion.h"
#include "records/generators.h"
#include "records/mail_record.h"
#include "toolkit/clock.h"

namespace quorvex {

// Carries the fields over, sets the two new bytes to 0 and stores today's date, taken from `dates`
// for this record. A message line whose old length byte exceeds 90 keeps only its own 90 characters.
// No value has a range, so it never refuses a record.
std::optional<RangeViolation> convertMailRecord(const MailRecordV17& in, MailRecordV18& out, DateSource& dates);
// The same with the date read straight from a clock.
std::optional<RangeViolation> convertMailRecord(const MailRecordV17& in, MailRecordV18& out, Clock& clock);

// The conversion as the data-file pass runs it, on records wherever they lie, taking the run's dates.
extern const RecordConversion kMailConversion;

}  // namespace quorvex
