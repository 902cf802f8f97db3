/*
 * Tells whether the texts of a King record fit their capacities, through one template for both
 * layouts, which bear the same text names.
 */
#include "records/king_record.h"

namespace quorvex {

namespace {

template <typename Record>
bool kingTextsHold(const Record& record) {
  return holdsText(record.text30_0000) && holdsText(record.text15_0051) && holdsText(record.texts30_0069);
}

}  // namespace

bool marksHold(const KingRecordV17& record) { return kingTextsHold(record); }

bool marksHold(const KingRecordV18& record) { return kingTextsHold(record); }


}  // namespace quorvex
