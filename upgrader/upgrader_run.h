// The upgrader's run and check: its plan, taken through the engine's run and check.
#pragma once

#include "engine/run_settings.h"
#include "toolkit/host.h"

namespace quorvex {

int runUpgrader(Host& host, const RunSettings& settings = {});
int checkUpgrader(Host& host);

}  // namespace quorvex
