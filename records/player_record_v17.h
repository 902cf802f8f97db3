// The player record of version 0.17, 1313 bytes, as the converter reads it from DATA\USERS.DAT and
// DATA\NPCS.DAT.
//
// Its fields bear the names of the 0.18 fields they become. The fields of 0.18 offsets 0..153 sit at
// the same offsets here; then comes a 15-byte block that 0.18 no longer has, and behind it the fields
// that 0.18 holds at 154..1297, here 15 bytes further on (169..1312). The ranged fields byte_0063,
// bytes_0272 and byte_0714 hold signed 8-bit numbers in this layout.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "records/player_fields.h"

namespace quorvex {

struct PlayerRecordV17 {
  QUORVEX_PLAYER_FIELDS_0000_0153(QUORVEX_DECLARE_PLAYER_FIELD)
  std::array<Byte, 15> dropped15_0154{};  // no 0.18 counterpart: never read
  QUORVEX_PLAYER_FIELDS_0154_1297(QUORVEX_DECLARE_PLAYER_FIELD)
};

static_assert(sizeof(PlayerRecordV17) == 1313);
static_assert(alignof(PlayerRecordV17) == 1);
static_assert(std::is_trivially_copyable_v<PlayerRecordV17>);
static_assert(playerFields0000To0153At<PlayerRecordV17, 0>());
static_assert(offsetof(PlayerRecordV17, dropped15_0154) == 154);
static_assert(playerFields0154To1297At<PlayerRecordV17, 15>());

}  // namespace quorvex
