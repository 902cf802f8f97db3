// The converter's run, from the start screen to the final key press.
#pragma once

#include "toolkit/host.h"

namespace quorvex {

// Runs the whole conversion from 0.17 to 0.18 and gives the exit status: 0 for success or when the
// operator declines, 1 for the failure verdict. A fatal stop is thrown as FatalStop.
int runConverter(Host& host);

}  // namespace quorvex
