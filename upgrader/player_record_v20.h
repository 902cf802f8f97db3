// The player record of version 0.20, 1357 bytes: every field of the 0.18 record (which 0.19 keeps)
// at its 0.18 offset, then one new 16-bit field.
#pragma once

#include <cstddef>
#include <type_traits>

#include "converter/shared/player_record_v18.h"
#include "toolkit/record_types.h"

namespace quorvex {

struct PlayerRecordV20 {
  QUORVEX_PLAYER_FIELDS_0000_0153
  QUORVEX_PLAYER_FIELDS_0154_1297
  QUORVEX_PLAYER_FIELDS_1298_1354
  Int16 int16_1355{};  // new in 0.20
};

static_assert(sizeof(PlayerRecordV20) == 1357);
static_assert(alignof(PlayerRecordV20) == 1);
static_assert(std::is_trivially_copyable_v<PlayerRecordV20>);
QUORVEX_CHECK_PLAYER_OFFSETS_V18(PlayerRecordV20);
static_assert(offsetof(PlayerRecordV20, int16_1355) == 1355);

}  // namespace quorvex
