#include "records/quest_record.h"

namespace quorvex {

std::optional<RangeViolation> findRangeViolation(const QuestRecordV17& record) {
  if (auto violation = checkRange("byte_0061", record.byte_0061, kQuestByte0061Range)) return violation;
  if (auto violation = checkRange("byte_0062", record.byte_0062, kQuestByte0062Range)) return violation;
  if (auto violation = checkRange("byte_0187", record.byte_0187, kQuestByte0187Range)) return violation;
  if (auto violation = checkRange("byte_0231", record.byte_0231, kQuestByte0231Range)) return violation;
  return checkRange("byte_0233", record.byte_0233, kQuestByte0233Range);
}

bool marksHold(const QuestRecordV18& record) {
  return holdsText(record.text20_0000) && holdsText(record.text30_0021) && holdsDateText(record.date_0052) &&
         kQuestByte0061Range.holds(record.byte_0061) && kQuestByte0062Range.holds(record.byte_0062) &&
         holdsText(record.text90_0065) && holdsText(record.text30_0156) &&
         kQuestByte0187Range.holds(record.byte_0187) && holdsText(record.text30_0193) &&
         kQuestByte0231Range.holds(record.byte_0231) && kQuestByte0233Range.holds(record.byte_0233);
}

}  // namespace quorvex
