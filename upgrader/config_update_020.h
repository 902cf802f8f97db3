// The configuration update to 0.20: options 195 and 196.
#pragma once

#include <cstdint>

#include "toolkit/host.h"

namespace quorvex {

// Both options go in front of input line 195: a shorter file cannot take them.
inline constexpr std::int32_t kLinesNeededBy020 = 195;

// As updateConfigTo018: false when the run must end with the failure verdict.
bool updateConfigTo020(Host& host);

}  // namespace quorvex
