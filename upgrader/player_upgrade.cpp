#include "upgrader/player_upgrade.h"

#include "converter/shared/player_carry.h"

namespace quorvex {

std::optional<RangeViolation> upgradePlayerRecord(const PlayerRecordV18& in, PlayerRecordV20& out) {
  if (auto violation = findPlayerRangeViolation(in)) return violation;

  carryPlayerFieldsUpTo1297(in, out);

  // The fields that 0.18 added, carried like the older ones; the code text keeps its characters.
  carryField(out.byte_1298, in.byte_1298);
  carryField(out.byte_1299, in.byte_1299);
  carryField(out.byte_1300, in.byte_1300);
  carryField(out.byte_1301, in.byte_1301);
  carryField(out.byte_1302, in.byte_1302);
  carryField(out.int16_1303, in.int16_1303);
  carryField(out.byte_1305, in.byte_1305);
  carryField(out.byte_1306, in.byte_1306);
  carryField(out.byte_1307, in.byte_1307);
  carryField(out.int16_1308, in.int16_1308);
  carryField(out.int16_1310, in.int16_1310);
  carryField(out.byte_1312, in.byte_1312);
  // reserved16_1313: neither read nor written.
  carryField(out.byte_1329, in.byte_1329);
  carryField(out.code15_1330, in.code15_1330);
  carryField(out.byte_1346, in.byte_1346);
  carryField(out.int16_1347, in.int16_1347);
  carryField(out.int16_1349, in.int16_1349);
  // reserved2_1351: neither read nor written.
  out.int16_1353.set(5);  // whatever 0.19 held there
  out.int16_1355.set(5);  // new in 0.20
  return std::nullopt;
}

}  // namespace quorvex
