// The upgrader's run, from the start screen to the final key press.
#pragma once

#include <array>

#include "engine/run_look.h"
#include "toolkit/host.h"

namespace quorvex {

// The two player files in the order of the run, with their layouts.
std::array<LookedAtFile, 2> upgraderDataFiles();

// Runs the whole upgrade from 0.19 to 0.20 and gives the exit status, as runConverter does.
int runUpgrader(Host& host);

// Tells what a run would do with the game and changes nothing, as checkConverter does.
int checkUpgrader(Host& host);

}  // namespace quorvex
