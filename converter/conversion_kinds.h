// The converter's record conversions as the data-file pass runs them: on records wherever they lie,
// drawing codes and dates from what the pass hands them.
#pragma once

#include "engine/record_conversion.h"

namespace quorvex {

extern const RecordKind kPlayerConversion;  // 15 code draws a record
extern const RecordKind kKingConversion;
extern const RecordKind kMailConversion;
extern const RecordKind kQuestConversion;
extern const RecordKind kDrinkConversion;
extern const RecordKind kMarketConversion;
extern const RecordKind kWantedConversion;

}  // namespace quorvex
