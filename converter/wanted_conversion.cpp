/*
 * Copies one wanted record field by field into the newer layout, with today's date in place of the
 * old one. The clock overload and the pass wrapper each only choose a date source and end in the
 * same function.
 */
#include "converter/wanted_conversion.h"

#include "records/generators.h"

namespace quorvex {

std::optional<RangeViolation> convertWantedRecord(const WantedRecordV17& in, WantedRecordV18& out, DateSource& dates) {
  storeText(out.text30_0000, in.text30_0000);
  out.byte_0031 = in.byte_0031;
  // Asked for again with each record, so with a ClockDates a run that passes midnight stores
  // 12311999 and then 01012000.
  out.date_0032.setText(dates.today());
  storeText(out.text30_0041, in.text30_0041);
  out.int32_0072 = in.int32_0072;
  out.byte_0076 = in.byte_0076;
  out.byte_0077 = in.byte_0077;
  out.byte_0078 = in.byte_0078;
  out.byte_0079 = in.byte_0079;
  out.byte_0080 = in.byte_0080;
  return std::nullopt;
}

std::optional<RangeViolation> convertWantedRecord(const WantedRecordV17& in, WantedRecordV18& out, Clock& clock) {
  ClockDates dates(clock);
  return convertWantedRecord(in, out, dates);
}

namespace {

std::optional<RangeViolation> wantedInPass(const WantedRecordV17& in, WantedRecordV18& out,
                                           ConversionContext& context) {
  return convertWantedRecord(in, out, context.dates);
}

}  // namespace

constinit const RecordConversion kWantedConversion = recordConversion<WantedRecordV17, WantedRecordV18, wantedInPass>();

}  // namespace quorvex
