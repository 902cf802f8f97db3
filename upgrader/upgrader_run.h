// The upgrader's run, from the start screen to the final key press.
#pragma once

#include "toolkit/host.h"

namespace quorvex {

// Runs the whole upgrade from 0.19 to 0.20 and gives the exit status, as runConverter does.
int runUpgrader(Host& host);

}  // namespace quorvex
