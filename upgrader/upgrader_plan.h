// What the upgrader does to a game, from 0.19 to 0.20: the one place that says it.
#pragma once

#include <tuple>

#include "engine/program_plan.h"
#include "records/game_files.h"
#include "records/player_checks.h"
#include "records/player_record_v17.h"
#include "records/player_record_v18.h"
#include "records/player_record_v20.h"
#include "upgrader/player_upgrade.h"

namespace quorvex {

// 0.17 player records, which the converter takes first.
inline constexpr OtherVersion kOlderPlayerRecords[] = {
    otherVersionOf<PlayerRecordV17>("It holds whole 0.17 records: convert it with quorvex-converter first.")};

// The upgrader's data files, 0.19 records (the 0.18 layout) to 0.20 ones: the player file and the
// non-player-character file, whose text tails run on from one into the other.
inline constexpr auto kUpgraderDataFiles = std::tuple{
    DataFileOf<PlayerRecordV18, PlayerRecordV20>{.names = kUsersFile,
                                                 .conversion = &kPlayerUpgrade,
                                                 .form = PassForm::Player,
                                                 .otherVersions = kOlderPlayerRecords},
    DataFileOf<PlayerRecordV18, PlayerRecordV20>{.names = kNpcsFile,
                                                 .conversion = &kPlayerUpgrade,
                                                 .form = PassForm::Player,
                                                 .carried = CarriedRecord::FromFileBefore,
                                                 .otherVersions = kOlderPlayerRecords},
};

const ProgramPlan& upgraderPlan();

}  // namespace quorvex
