// What the configuration updates of both programs share: the questions for new option values and
// the rewrite of QUORVEX.CFG through TEMP.CFG with the answers on their lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/config_copy.h"
#include "engine/option_table.h"
#include "records/game_files.h"
#include "toolkit/console.h"
#include "toolkit/host.h"

namespace quorvex {

// Asks one option after its "Option N." line (a fixed option is not asked and shows nothing) and
// gives the value to write, cut to the option's capacity.
std::string askOption(Console& console, const OptionQuestion& question);

// Asks the options of one insertion in order and makes them the insertion.
ConfigInsertion askInsertion(Console& console, const OptionInsertion& insertion);

// The whole update to `version`, of a QUORVEX.CFG that the look found there: the heading, the
// questions of the table, then updateConfig.
bool runConfigUpdate(Host& host, std::string_view version, const OptionTable& table);

// Rewrites QUORVEX.CFG with the insertions, through TEMP.CFG, under the progress line. Each
// insertion that the file was too short to take is reported on a line of its own; it gives false
// when there was one. Every failed file step is a fatal stop, and one before the replacement
// leaves QUORVEX.CFG as it was.
bool updateConfig(Host& host, std::string_view version, const std::vector<ConfigInsertion>& insertions);

}  // namespace quorvex
