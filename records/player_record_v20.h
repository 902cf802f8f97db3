// The player record of version 0.20, 1357 bytes: every field of the 0.18 record (which 0.19 keeps)
// at its 0.18 offset, then one new 16-bit field.
#pragma once

#include <cstddef>
#include <type_traits>

#include "records/player_fields.h"

namespace quorvex {

struct PlayerRecordV20 {
  QUORVEX_PLAYER_FIELDS_0000_0153(QUORVEX_DECLARE_PLAYER_FIELD)
  QUORVEX_PLAYER_FIELDS_0154_1297(QUORVEX_DECLARE_PLAYER_FIELD)
  QUORVEX_PLAYER_FIELDS_1298_1354(QUORVEX_DECLARE_PLAYER_FIELD, QUORVEX_DECLARE_PLAYER_FIELD)
  Int16 int16_1355{};  // new in 0.20
};

static_assert(sizeof(PlayerRecordV20) == 1357);
static_assert(alignof(PlayerRecordV20) == 1);
static_assert(std::is_trivially_copyable_v<PlayerRecordV20>);
static_assert(playerFields0000To0153At<PlayerRecordV20, 0>());
static_assert(playerFields0154To1297At<PlayerRecordV20, 0>());
static_assert(playerFields1298To1354At<PlayerRecordV20, 0>());
static_assert(offsetof(PlayerRecordV20, int16_1355) == 1355);

}  // namespace quorvex
