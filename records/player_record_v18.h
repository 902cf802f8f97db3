// The player record of version 0.18, 1355 bytes: one per player in DATA\USERS.DAT and one per
// non-player character in DATA\NPCS.DAT. Version 0.19 keeps this layout unchanged, so the upgrader
// reads its input records with it.
#pragma once

#include <cstddef>
#include <type_traits>

#include "records/player_fields.h"

namespace quorvex {

struct PlayerRecordV18 {
  QUORVEX_PLAYER_FIELDS_0000_0153(QUORVEX_DECLARE_PLAYER_FIELD)
  QUORVEX_PLAYER_FIELDS_0154_1297(QUORVEX_DECLARE_PLAYER_FIELD)
  QUORVEX_PLAYER_FIELDS_1298_1354(QUORVEX_DECLARE_PLAYER_FIELD, QUORVEX_DECLARE_PLAYER_FIELD)
};

static_assert(sizeof(PlayerRecordV18) == 1355);
static_assert(alignof(PlayerRecordV18) == 1);
static_assert(std::is_trivially_copyable_v<PlayerRecordV18>);
static_assert(playerFields0000To0153At<PlayerRecordV18, 0>());
static_assert(playerFields0154To1297At<PlayerRecordV18, 0>());
static_assert(playerFields1298To1354At<PlayerRecordV18, 0>());

}  // namespace quorvex
