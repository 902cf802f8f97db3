// The upgrader's run and check: its plan, taken through the engine's run and check.
#pragma once

#include <string_view>

#include "engine/run_settings.h"
#include "toolkit/host.h"

namespace quorvex {

int runUpgrader(Host& host, const RunSettings& settings = {});
int checkUpgrader(Host& host, const RunSettings& settings = {});
// Puts back the backup in `directory` (--restore), and its check.
int restoreUpgrader(Host& host, std::string_view directory);
int checkUpgraderRestore(Host& host, std::string_view directory);

}  // namespace quorvex
