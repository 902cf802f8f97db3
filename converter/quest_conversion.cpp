/*
 * Converts a quest record by checking its ranged bytes first and then filling the caller's record
 * field by field, with a fresh date text in place of the old date bytes. The clock overload and
 * the adapter for the data-file pass both end in the overload that takes a date source, so the
 * rules for carrying a record stand in one place.
 */
#include "converter/quest_conversion.h"

#include "records/generators.h"

namespace quorvex {

std::optional<RangeViolation> convertQuestRecord(const QuestRecordV17& in, QuestRecordV18& out, DateSource& dates) {
  // This has to precede the first store and the draw of a date, or a refused record would leave a
  // half-filled output and a used-up date.
  if (auto violation = findRangeViolation(in)) return violation;

  storeText(out.text20_0000, in.text20_0000);
  storeText(out.text30_0021, in.text30_0021);
  // The one field not taken from the input; the old date bytes are dropped.
  out.date_0052.setText(dates.today());
  out.byte_0061 = in.byte_0061;
  out.byte_0062 = in.byte_0062;
  out.byte_0063 = in.byte_0063;
  out.byte_0064 = in.byte_0064;
  // storeText writes the length and that many characters, so bytes behind a shorter text keep what
  // the output held before.
  storeText(out.text90_0065, in.text90_0065);
  storeText(out.text30_0156, in.text30_0156);
  out.byte_0187 = in.byte_0187;
  out.byte_0188 = in.byte_0188;
  out.int16_0189 = in.int16_0189;
  out.int16_0191 = in.int16_0191;
  storeText(out.text30_0193, in.text30_0193);
  out.byte_0224 = in.byte_0224;
  out.byte_0225 = in.byte_0225;
  out.int16_0226 = in.int16_0226;
  out.int16_0228 = in.int16_0228;
  out.byte_0230 = in.byte_0230;
  out.byte_0231 = in.byte_0231;
  out.byte_0232 = in.byte_0232;
  out.byte_0233 = in.byte_0233;
  out.int16pairs_0234 = in.int16pairs_0234;
  return std::nullopt;
}

std::optional<RangeViolation> convertQuestRecord(const QuestRecordV17& in, QuestRecordV18& out, Clock& clock) {
  // The wrapper lives for this one call, so nothing of it carries over to the next record.
  ClockDates dates(clock);
  return convertQuestRecord(in, out, dates);
}

namespace {

std::optional<RangeViolation> questInPass(const QuestRecordV17& in, QuestRecordV18& out, ConversionContext& context) {
  return convertQuestRecord(in, out, context.dates);
}

}  // namespace

constinit const RecordConversion kQuestConversion = recordConversion<QuestRecordV17, QuestRecordV18, questInPass>();

}  // namespace quorvex
