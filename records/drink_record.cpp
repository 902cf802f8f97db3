#include "records/drink_record.h"

namespace quorvex {

namespace {

// The ranged field, which both layouts bear under the same name: the check of a 0.17 record and the
// marks of a 0.18 one read it here.
template <typename Record>
std::optional<RangeViolation> firstRangeViolation(const Record& record) {
  return checkRange("byte_0177", record.byte_0177, kDrinkByte0177Range);
}

}  // namespace

std::optional<RangeViolation> findRangeViolation(const DrinkRecordV17& record) { return firstRangeViolation(record); }

bool marksHold(const DrinkRecordV17& record) {
  return holdsText(record.text30_0000) && holdsText(record.text30_0031) && holdsText(record.text70_0071) &&
         holdsText(record.text30_0146) && !firstRangeViolation(record);
}

bool marksHold(const DrinkRecordV18& record) {
  return holdsText(record.text30_0000) && holdsText(record.text30_0031) && holdsText(record.date_0062) &&
         holdsText(record.text70_0071) && holdsText(record.text30_0146) && holdsText(record.date_0178) &&
         !firstRangeViolation(record);
}

}  // namespace quorvex
