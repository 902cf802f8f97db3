#include "records/king_record.h"

namespace quorvex {

bool marksHold(const KingRecordV18& record) {
  return holdsText(record.text30_0000) && holdsText(record.text15_0051) && holdsText(record.texts30_0069);
}

}  // namespace quorvex
