#include "records/market_record.h"

namespace quorvex {

std::optional<RangeViolation> findRangeViolation(const MarketRecordV17& record) {
  return checkRange("byte_0002", record.byte_0002, kMarketByte0002Range);
}

bool marksHold(const MarketRecordV18& record) {
  return kMarketByte0002Range.holds(record.byte_0002) && holdsText(record.text30_0003) &&
         holdsDateText(record.date_0034) && holdsText(record.text30_0047) && holdsText(record.text70_0079);
}

}  // namespace quorvex
