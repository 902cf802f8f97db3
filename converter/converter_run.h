// The converter's run, from the start screen to the final key press.
#pragma once

#include <array>

#include "engine/run_look.h"
#include "toolkit/host.h"

namespace quorvex {

// The eight data files in the order of the run, with their layouts (what the look has found in each
// is still to be filled in).
std::array<LookedAtFile, 8> converterDataFiles();

// Runs the whole conversion from 0.17 to 0.18 and gives the exit status: 0 for success or when the
// operator declines, 1 for the failure verdict. A fatal stop is thrown as FatalStop.
int runConverter(Host& host);

// Tells what a run would do with the game and changes nothing; gives 0 when a run could go ahead or
// has nothing to do, 1 otherwise.
int checkConverter(Host& host);

}  // namespace quorvex
