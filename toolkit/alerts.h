// The "File-Alert!" lines that report a failed file operation, each a whole line in LightRed.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/console.h"

namespace quorvex {

void alertDeniedAccess(Console& console, std::string_view name);
void alertNoFileSize(Console& console, std::string_view name);
void alertNoDelete(Console& console, std::string_view name);
void alertNoClose(Console& console, std::string_view name);
void alertNoWrite(Console& console, std::string_view name);
void alertNoSeek(Console& console, std::int32_t record, std::string_view name);
void alertNoRead(Console& console, std::string_view name);
void alertNoCreate(Console& console, std::string_view name);
void alertNoRename(Console& console, std::string_view from, std::string_view to);

}  // namespace quorvex
