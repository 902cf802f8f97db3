// The converter's run and check: its plan, taken through the engine's run and check.
#pragma once

#include <string_view>

#include "engine/run_settings.h"
#include "toolkit/host.h"

namespace quorvex {

int runConverter(Host& host, const RunSettings& settings = {});
int checkConverter(Host& host, const RunSettings& settings = {});
// Puts back the backup in `directory` (--restore), and its check.
int restoreConverter(Host& host, std::string_view directory);
int checkConverterRestore(Host& host, std::string_view directory);

}  // namespace quorvex
