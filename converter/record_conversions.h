// The converter's record conversions as the data-file pass runs them: on records wherever they lie,
// drawing codes and dates from what the pass hands them.
#pragma once

#include "engine/record_conversion.h"

namespace quorvex {

extern const RecordConversion kPlayerConversion;  // 15 code draws a record
extern const RecordConversion kKingConversion;
extern const RecordConversion kMailConversion;
extern const RecordConversion kQuestConversion;
extern const RecordConversion kDrinkConversion;
extern const RecordConversion kMarketConversion;
extern const RecordConversion kWantedConversion;

}  // namespace quorvex
