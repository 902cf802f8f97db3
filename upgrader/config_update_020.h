// The configuration update to 0.20: options 195 and 196.
#pragma once

#include "toolkit/host.h"

namespace quorvex {

// As updateConfigTo018: false when the run must end with the failure verdict.
bool updateConfigTo020(Host& host);

}  // namespace quorvex
