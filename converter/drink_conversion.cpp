/*
 * Copies a drinks record field by field into the 0.18 layout once its range check has passed. The
 * clock overload and the pass adapter only choose the date source, then share that one function.
 * The adapter is bound into the constant that the data-file pass runs.
 */
#include "converter/drink_conversion.h"

#include "records/generators.h"

namespace quorvex {

std::optional<RangeViolation> convertDrinkRecord(const DrinkRecordV17& in, DrinkRecordV18& out, DateSource& dates) {
  if (auto violation = findRangeViolation(in)) return violation;

  // One reading for both date fields, so a record never carries two different dates.
  const std::string_view today = dates.today();

  storeText(out.text30_0000, in.text30_0000);
  storeText(out.text30_0031, in.text30_0031);
  out.date_0062.setText(today);
  storeText(out.text70_0071, in.text70_0071);
  out.int32_0142 = in.int32_0142;
  storeText(out.text30_0146, in.text30_0146);
  out.byte_0177 = in.byte_0177;
  // New in 0.18: with the 2 bytes the first date gained, these 9 move old byte 176 to 187.
  out.date_0178.setText(today);
  out.byte_0187 = in.byte_0187;
  out.byte_0188 = in.byte_0188;
  out.int16s_0189 = in.int16s_0189;
  return std::nullopt;
}

std::optional<RangeViolation> convertDrinkRecord(const DrinkRecordV17& in, DrinkRecordV18& out, Clock& clock) {
  ClockDates dates(clock);
  return convertDrinkRecord(in, out, dates);
}

namespace {

std::optional<RangeViolation> drinkInPass(const DrinkRecordV17& in, DrinkRecordV18& out, ConversionContext& context) {
  return convertDrinkRecord(in, out, context.dates);
}

}  // namespace

constinit const RecordConversion kDrinkConversion = recordConversion<DrinkRecordV17, DrinkRecordV18, drinkInPass>();

}  // namespace quorvex
