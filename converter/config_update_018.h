// The configuration update to 0.18: the operator's answers for the new and changed options, written
// into QUORVEX.CFG on their lines.
#pragma once

#include <array>
#include <cstdint>

#include "engine/file_look.h"
#include "toolkit/host.h"

namespace quorvex {

// The three lines that the update writes without asking; a file that reads them on their lines
// holds the 0.18 options already.
inline constexpr std::array<ConfigLine, 3> kFixedLinesOf018 = {{{160, "gold"}, {161, "coin"}, {162, "coins"}}};
// The last insertion waits for input line 148: a shorter file cannot take every option.
inline constexpr std::int32_t kLinesNeededBy018 = 148;

// Asks the questions, then rewrites QUORVEX.CFG through TEMP.CFG. Gives false when the run must end
// with the failure verdict (answers that the file was too short to take); a missing file is reported
// and gives true.
bool updateConfigTo018(Host& host);

}  // namespace quorvex
