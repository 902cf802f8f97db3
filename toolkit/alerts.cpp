/*
 * Builds the text of each alert from a fixed prefix and the file name, and passes both to alert(),
 * which writes them as one coloured line. The functions return nothing and only report, so the
 * caller still has to deal with the failed operation itself.
 */
#include "toolkit/alerts.h"

#include <string>

#include "toolkit/output.h"
#include "toolkit/text.h"

namespace quorvex {

namespace {
void alert(Console& console, std::string_view prefix, std::string_view name) {
  writeLineColored(console, Colour::LightRed, std::string(prefix) + std::string(name));
}
}  // namespace

void alertDeniedAccess(Console& console, std::string_view name) {
  alert(console, "File-Alert! Denied ACCESS : ", name);
}
void alertNoFileSize(Console& console, std::string_view name) {
  alert(console, "File-Alert! Unable to get FILESIZE of : ", name);
}
void alertNoDelete(Console& console, std::string_view name) { alert(console, "File-Alert! Unable to DELETE : ", name); }
void alertNoClose(Console& console, std::string_view name) { alert(console, "File-Alert! Unable to CLOSE : ", name); }
void alertNoWrite(Console& console, std::string_view name) { alert(console, "File-Alert! Unable to WRITE : ", name); }
// The record number goes through numberText(), which groups thousands: 1234 appears as "1,234".
void alertNoSeek(Console& console, std::int32_t record, std::string_view name) {
  alert(console, "File-Alert! Unable to SEEK RECORD:" + numberText(record) + " in : ", name);
}
void alertNoRead(Console& console, std::string_view name) { alert(console, "File-Alert! Unable to READ : ", name); }
void alertNoCreate(Console& console, std::string_view name) { alert(console, "File-Alert! Unable to CREATE : ", name); }
// The prefix runs up to the opening quote of the second name, and that name brings the closing
// quote with it.
void alertNoRename(Console& console, std::string_view from, std::string_view to) {
  alert(console, "File-Alert! Unable to RENAME \"" + std::string(from) + "\" to \"", std::string(to) + "\"");
}

}  // namespace quorvex
