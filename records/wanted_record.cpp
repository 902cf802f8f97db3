/*
 * Judges a wanted record by its counted strings; the 0.17 date is raw bytes without a length.
 */
#include "records/wanted_record.h"

namespace quorvex {

bool marksHold(const WantedRecordV17& record) {
  return holdsText(record.text30_0000) && holdsText(record.text30_0041);
}

bool marksHold(const WantedRecordV18& record) {
  return holdsText(record.text30_0000) && holdsText(record.date_0032) && holdsText(record.text30_0041);
}

}  // namespace quorvex
