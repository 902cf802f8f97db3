// The options of 0.18, as the configuration update asks them and places them in QUORVEX.CFG.
#pragma once

#include "engine/option_table.h"

namespace quorvex {

const OptionTable& optionsOf018();

}  // namespace quorvex
