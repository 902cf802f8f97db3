/*
 * Turns a 0.17 market record into a 0.18 one: the range check comes first, then the fields are
 * copied and the date is set anew. The clock overload and the pass adapter differ only in the date
 * source they supply.
 */
#include "converter/market_conversion.h"

#include "records/generators.h"

namespace quorvex {

std::optional<RangeViolation> convertMarketRecord(const MarketRecordV17& in, MarketRecordV18& out, DateSource& dates) {
  // Has to stay ahead of the first store: a refused record then leaves the output unwritten and no
  // date asked for.
  if (auto violation = findRangeViolation(in)) return violation;

  out.int16_0000 = in.int16_0000;
  out.byte_0002 = in.byte_0002;
  storeText(out.text30_0003, in.text30_0003);
  out.date_0034.setText(dates.today());
  out.int32_0043 = in.int32_0043;
  storeText(out.text30_0047, in.text30_0047);
  out.byte_0078 = in.byte_0078;
  storeText(out.text70_0079, in.text70_0079);
  out.byte_0150 = in.byte_0150;
  return std::nullopt;
}

std::optional<RangeViolation> convertMarketRecord(const MarketRecordV17& in, MarketRecordV18& out, Clock& clock) {
  ClockDates dates(clock);
  return convertMarketRecord(in, out, dates);
}

namespace {

std::optional<RangeViolation> marketInPass(const MarketRecordV17& in, MarketRecordV18& out,
                                           ConversionContext& context) {
  return convertMarketRecord(in, out, context.dates);
}

}  // namespace

constinit const RecordConversion kMarketConversion = recordConversion<MarketRecordV17, MarketRecordV18, marketInPass>();

}  // namespace quorvex
