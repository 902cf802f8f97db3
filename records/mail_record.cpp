/*
 * Checks the texts of a mail record in either layout, the fifteen message lines included.
 */
#include "records/mail_record.h"

namespace quorvex {

bool marksHold(const MailRecordV17& record) {
  return holdsText(record.text30_0000) && holdsText(record.text30_0042) && holdsText(record.texts100_0075);
}

// Unlike in 0.17, where date_0032 is seven raw bytes, the date here is a text and is checked too.
bool marksHold(const MailRecordV18& record) {
  return holdsText(record.text30_0000) && holdsText(record.date_0032) && holdsText(record.text30_0042) &&
         holdsText(record.texts100_0075);
}

}  // namespace quorvex
