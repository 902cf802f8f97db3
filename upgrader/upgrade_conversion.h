// The upgrader's player conversion as the data-file pass runs it, on records wherever they lie.
#pragma once

#include "engine/record_conversion.h"

namespace quorvex {

extern const RecordConversion kPlayerUpgrade;

}  // namespace quorvex
