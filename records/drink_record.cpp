#include "records/drink_record.h"

namespace quorvex {

std::optional<RangeViolation> findRangeViolation(const DrinkRecordV17& record) {
  return checkRange("byte_0177", record.byte_0177, kDrinkByte0177Range);
}

bool marksHold(const DrinkRecordV18& record) {
  return holdsText(record.text30_0000) && holdsText(record.text30_0031) && holdsDateText(record.date_0062) &&
         holdsText(record.text70_0071) && holdsText(record.text30_0146) &&
         kDrinkByte0177Range.holds(record.byte_0177) && holdsDateText(record.date_0178);
}

}  // namespace quorvex
