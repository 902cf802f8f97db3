// What a record conversion hands back to the data-file pass.
//
// A conversion first checks every ranged field of the record just read; a record with a value outside
// its new range is refused before anything is converted, so it draws no code and leaves the output
// buffer as it was. The pass then stops and leaves the data file unchanged.
#pragma once

#include <functional>
#include <optional>

#include "records/record_checks.h"

namespace quorvex {

// Converts the record in the pass's input buffer into its output buffer, or refuses it.
using RecordConversion = std::function<std::optional<RangeViolation>()>;

}  // namespace quorvex
