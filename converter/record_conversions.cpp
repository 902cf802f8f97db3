/*
 * Fits the typed record conversions to the single form in which the data-file pass runs them. Each
 * adapter receives the context of the run and hands its converter just the part it needs: codes
 * for players, dates for most other kinds, nothing for kings. The converter's result goes back
 * unchanged, so a refusal reaches the pass with the field and value it names. The adapters are
 * then given to recordConversion as template arguments, together with the two layouts they join.
 */
#include "converter/record_conversions.h"

#include "converter/drink_conversion.h"
#include "converter/king_conversion.h"
#include "converter/mail_conversion.h"
#include "converter/market_conversion.h"
#include "converter/player_conversion.h"
#include "converter/quest_conversion.h"
#include "converter/wanted_conversion.h"

namespace quorvex {

namespace {

// Players draw codes and no date, so a player record leaves the run's dates alone.
std::optional<RangeViolation> player(const PlayerRecordV17& in, PlayerRecordV18& out, ConversionContext& context) {
  return convertPlayerRecord(in, out, context.codes);
}
// The context stays unnamed because a king record takes neither code nor date, but the parameter
// must be there for the adapter to fit recordConversion.
std::optional<RangeViolation> king(const KingRecordV17& in, KingRecordV18& out, ConversionContext&) {
  return convertKingRecord(in, out);
}
std::optional<RangeViolation> mail(const MailRecordV17& in, MailRecordV18& out, ConversionContext& context) {
  return convertMailRecord(in, out, context.dates);
}
std::optional<RangeViolation> quest(const QuestRecordV17& in, QuestRecordV18& out, ConversionContext& context) {
  return convertQuestRecord(in, out, context.dates);
}
std::optional<RangeViolation> drink(const DrinkRecordV17& in, DrinkRecordV18& out, ConversionContext& context) {
  return convertDrinkRecord(in, out, context.dates);
}
std::optional<RangeViolation> market(const MarketRecordV17& in, MarketRecordV18& out, ConversionContext& context) {
  return convertMarketRecord(in, out, context.dates);
}
std::optional<RangeViolation> wanted(const WantedRecordV17& in, WantedRecordV18& out, ConversionContext& context) {
  return convertWantedRecord(in, out, context.dates);
}

}  // namespace

// constinit demands that the value is computed at compile time, so the object is ready before any
// code of the program runs. The header's extern declaration gives these const objects external
// linkage. This is the only conversion that also states a code length.
constinit const RecordConversion kPlayerConversion = recordConversion<PlayerRecordV17, PlayerRecordV18, player>(kPlayerCodeLength);
constinit const RecordConversion kKingConversion = recordConversion<KingRecordV17, KingRecordV18, king>();
constinit const RecordConversion kMailConversion = recordConversion<MailRecordV17, MailRecordV18, mail>();
constinit const RecordConversion kQuestConversion = recordConversion<QuestRecordV17, QuestRecordV18, quest>();
constinit const RecordConversion kDrinkConversion = recordConversion<DrinkRecordV17, DrinkRecordV18, drink>();
constinit const RecordConversion kMarketConversion = recordConversion<MarketRecordV17, MarketRecordV18, market>();
constinit const RecordConversion kWantedConversion = recordConversion<WantedRecordV17, WantedRecordV18, wanted>();

}  // namespace quorvex
