#include "converter/player_conversion.h"

#include "engine/player_carry.h"

namespace quorvex {

std::optional<RangeViolation> convertPlayerRecord(const PlayerRecordV17& in, PlayerRecordV18& out,
                                                  RandomGenerator& codes) {
  if (auto violation = findPlayerRangeViolation(in)) return violation;

  // Everything but dropped15_0154, which 0.18 no longer has.
  carryPlayerFieldsUpTo1297(in, out);

  // The fields new in 0.18, with the same starting values in every record.
  out.byte_1298 = 0;
  out.byte_1299 = 0;
  out.byte_1300 = 5;
  out.byte_1301 = 0;
  out.byte_1302 = 0;
  out.int16_1303.set(0);
  out.byte_1305 = 200;
  out.byte_1306 = 0;
  out.byte_1307 = 0;
  out.int16_1308.set(0);
  out.int16_1310.set(10);
  out.byte_1312 = 0;
  // reserved16_1313: not written.
  out.byte_1329 = 1;
  out.code15_1330.setText(randomCode(codes, kPlayerCodeLength));
  out.byte_1346 = 0;
  out.int16_1347.set(0);
  out.int16_1349.set(0);
  // reserved2_1351: not written.
  out.int16_1353.set(5);
  return std::nullopt;
}

namespace {

std::optional<RangeViolation> playerInPass(const PlayerRecordV17& in, PlayerRecordV18& out,
                                           ConversionContext& context) {
  return convertPlayerRecord(in, out, context.codes);
}

}  // namespace

constinit const RecordConversion kPlayerConversion =
    recordConversion<PlayerRecordV17, PlayerRecordV18, playerInPass>(kPlayerCodeLength);

}  // namespace quorvex
