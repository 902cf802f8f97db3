#include "records/quest_record.h"

namespace quorvex {

namespace {

// The first ranged field, in layout order, whose value lies outside its range. Both layouts bear
// the same names, so this one list serves the check of a 0.17 record and the marks of a 0.18 one.
template <typename Record>
std::optional<RangeViolation> firstRangeViolation(const Record& record) {
  if (auto violation = checkRange("byte_0061", record.byte_0061, kQuestByte0061Range)) return violation;
  if (auto violation = checkRange("byte_0062", record.byte_0062, kQuestByte0062Range)) return violation;
  if (auto violation = checkRange("byte_0187", record.byte_0187, kQuestByte0187Range)) return violation;
  if (auto violation = checkRange("byte_0231", record.byte_0231, kQuestByte0231Range)) return violation;
  return checkRange("byte_0233", record.byte_0233, kQuestByte0233Range);
}

}  // namespace

std::optional<RangeViolation> findRangeViolation(const QuestRecordV17& record) { return firstRangeViolation(record); }

bool marksHold(const QuestRecordV17& record) {
  return holdsText(record.text20_0000) && holdsText(record.text30_0021) && holdsText(record.text90_0065) &&
         holdsText(record.text30_0156) && holdsText(record.text30_0193) && !firstRangeViolation(record);
}

bool marksHold(const QuestRecordV18& record) {
  return holdsText(record.text20_0000) && holdsText(record.text30_0021) && holdsText(record.date_0052) &&
         holdsText(record.text90_0065) && holdsText(record.text30_0156) && holdsText(record.text30_0193) &&
         !firstRangeViolation(record);
}

}  // namespace quorvex
