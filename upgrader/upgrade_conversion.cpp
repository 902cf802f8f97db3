/*
 * Wraps the player upgrade as a RecordConversion; the pass's context is dropped, since a record's
 * conversion needs nothing from it.
 */
#include "upgrader/upgrade_conversion.h"

#include "upgrader/player_upgrade.h"

namespace quorvex {

namespace {

std::optional<RangeViolation> upgrade(const PlayerRecordV18& in, PlayerRecordV20& out, ConversionContext&) {
  return upgradePlayerRecord(in, out);
}

}  // namespace

constinit const RecordConversion kPlayerUpgrade = recordConversion<PlayerRecordV18, PlayerRecordV20, upgrade>();

}  // namespace quorvex
