// The configuration update to 0.18: the operator's answers for the new and changed options, written
// into QUORVEX.CFG on their lines.
#pragma once

#include "toolkit/host.h"

namespace quorvex {

// Asks the questions, then rewrites QUORVEX.CFG through TEMP.CFG. Gives false when the run must end
// with the failure verdict (answers that the file was too short to take); a missing file is reported
// and gives true.
bool updateConfigTo018(Host& host);

}  // namespace quorvex
