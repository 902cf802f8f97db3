/*
 * Offers the player upgrade as a RecordKind, through an adapter that ignores the context and
 * passes any violation on.
 */
#include "upgrader/upgrade_kind.h"

#include "upgrader/player_upgrade.h"

namespace quorvex {

namespace {

std::optional<RangeViolation> upgrade(const PlayerRecordV18& in, PlayerRecordV20& out, ConversionContext&) {
  return upgradePlayerRecord(in, out);
}

}  // namespace

constinit const RecordKind kPlayerUpgrade = recordKind<PlayerRecordV18, PlayerRecordV20, upgrade>();

}  // namespace quorvex
