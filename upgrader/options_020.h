// The options of 0.20, as the configuration update asks them and places them in QUORVEX.CFG.
#pragma once

#include "engine/option_table.h"

namespace quorvex {

const OptionTable& optionsOf020();

}  // namespace quorvex
