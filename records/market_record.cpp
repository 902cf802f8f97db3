#include "records/market_record.h"

namespace quorvex {

namespace {

// The ranged field, which both layouts bear under the same name: the check of a 0.17 record and the
// marks of a 0.18 one read it here.
template <typename Record>
std::optional<RangeViolation> firstRangeViolation(const Record& record) {
  return checkRange("byte_0002", record.byte_0002, kMarketByte0002Range);
}

}  // namespace

std::optional<RangeViolation> findRangeViolation(const MarketRecordV17& record) { return firstRangeViolation(record); }

bool marksHold(const MarketRecordV17& record) {
  return holdsText(record.text30_0003) && holdsText(record.text30_0047) && holdsText(record.text70_0079) &&
         !firstRangeViolation(record);
}

bool marksHold(const MarketRecordV18& record) {
  return holdsText(record.text30_0003) && holdsText(record.date_0034) && holdsText(record.text30_0047) &&
         holdsText(record.text70_0079) && !firstRangeViolation(record);
}

}  // namespace quorvex
