/*
 * Builds a 0.18 mail record from a 0.17 one, replacing the stored date and widening the message
 * lines. The clock overload wraps its clock as a date source, the pass adapter hands on the run's
 * own, and both reach the same function.
 */
#include "converter/mail_conversion.h"

#include "records/generators.h"

namespace quorvex {

std::optional<RangeViolation> convertMailRecord(const MailRecordV17& in, MailRecordV18& out, DateSource& dates) {
  storeText(out.text30_0000, in.text30_0000);
  out.byte_0031 = 0;
  // The old 7-byte date is not read; the new text takes 9 bytes, 32 to 40.
  out.date_0032.setText(dates.today());
  out.byte_0041 = in.byte_0041;
  storeText(out.text30_0042, in.text30_0042);
  out.byte_0073 = 0;
  out.byte_0074 = in.byte_0074;
  // storeText cuts to the old capacity too, so an invalid length never reaches into the next line.
  for (std::size_t k = 0; k < in.texts100_0075.size(); ++k) storeText(out.texts100_0075[k], in.texts100_0075[k]);
  return std::nullopt;
}

std::optional<RangeViolation> convertMailRecord(const MailRecordV17& in, MailRecordV18& out, Clock& clock) {
  ClockDates dates(clock);
  return convertMailRecord(in, out, dates);
}

namespace {

std::optional<RangeViolation> mailInPass(const MailRecordV17& in, MailRecordV18& out, ConversionContext& context) {
  return convertMailRecord(in, out, context.dates);
}

}  // namespace

constinit const RecordConversion kMailConversion = recordConversion<MailRecordV17, MailRecordV18, mailInPass>();

}  // namespace quorvex
