#include "upgrader/player_upgrade.h"

#include "engine/player_carry.h"

namespace quorvex {

std::optional<RangeViolation> upgradePlayerRecord(const PlayerRecordV18& in, PlayerRecordV20& out) {
  if (auto violation = findPlayerRangeViolation(in)) return violation;

  carryPlayerFieldsUpTo1297(in, out);

  // The fields that 0.18 added, carried like the older ones: the code text keeps its characters, and
  // the reserved bytes are neither read nor written.
  carryPlayerFieldsFrom1298(in, out);
  out.int16_1353.set(5);  // whatever 0.19 held there
  out.int16_1355.set(5);  // new in 0.20
  return std::nullopt;
}

namespace {

std::optional<RangeViolation> upgradeInPass(const PlayerRecordV18& in, PlayerRecordV20& out, ConversionContext&) {
  return upgradePlayerRecord(in, out);
}

}  // namespace

constinit const RecordConversion kPlayerUpgrade = recordConversion<PlayerRecordV18, PlayerRecordV20, upgradeInPass>();

}  // namespace quorvex
