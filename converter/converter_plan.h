// What the converter does to a game, from 0.17 to 0.18: the one place that says it.
#pragma once

#include <array>
#include <string_view>
#include <tuple>

#include "converter/drink_conversion.h"
#include "converter/king_conversion.h"
#include "converter/mail_conversion.h"
#include "converter/market_conversion.h"
#include "converter/player_conversion.h"
#include "converter/quest_conversion.h"
#include "converter/wanted_conversion.h"
#include "engine/program_plan.h"
#include "records/drink_record.h"
#include "records/game_files.h"
#include "records/king_record.h"
#include "records/mail_record.h"
#include "records/market_record.h"
#include "records/player_checks.h"
#include "records/player_record_v17.h"
#include "records/player_record_v18.h"
#include "records/player_record_v20.h"
#include "records/quest_record.h"
#include "records/wanted_record.h"

namespace quorvex {

// 0.20 player records, which only the upgrader writes.
inline constexpr OtherVersion kNewerPlayerRecords[] = {
    otherVersionOf<PlayerRecordV20>("It holds whole 0.20 records: the game is 0.20 already, newer than this program.")};

// The converter's data files in the order of its run: the player file and the non-player-character
// file, whose text tails run on from one into the other, then the six section files, each with an
// output record of its own. The King file always gets one record.
inline constexpr auto kConverterDataFiles = std::tuple{
    DataFileOf<PlayerRecordV17, PlayerRecordV18>{.names = kUsersFile,
                                                 .conversion = &kPlayerConversion,
                                                 .form = PassForm::Player,
                                                 .otherVersions = kNewerPlayerRecords},
    DataFileOf<PlayerRecordV17, PlayerRecordV18>{.names = kNpcsFile,
                                                 .conversion = &kPlayerConversion,
                                                 .form = PassForm::Player,
                                                 .carried = CarriedRecord::FromFileBefore,
                                                 .otherVersions = kNewerPlayerRecords},
    DataFileOf<KingRecordV17, KingRecordV18>{
        .names = kKingFile, .conversion = &kKingConversion, .written = RecordsWritten::One},
    DataFileOf<MailRecordV17, MailRecordV18>{.names = kMailFile, .conversion = &kMailConversion},
    DataFileOf<QuestRecordV17, QuestRecordV18>{.names = kQuestsFile, .conversion = &kQuestConversion},
    DataFileOf<DrinkRecordV17, DrinkRecordV18>{.names = kDrinksFile, .conversion = &kDrinkConversion},
    DataFileOf<MarketRecordV17, MarketRecordV18>{.names = kMarketFile, .conversion = &kMarketConversion},
    DataFileOf<WantedRecordV17, WantedRecordV18>{.names = kWantedFile, .conversion = &kWantedConversion},
};

// Files of 0.17 that 0.18 must not find: the node list and the intro screens.
inline constexpr std::array<std::string_view, 7> kStaleFilesOf017 = {
    kOnlinersFile,  kIntroFiles[0], kIntroFiles[1], kIntroFiles[2],
    kIntroFiles[3], kIntroFiles[4], kIntroFiles[5]};

const ProgramPlan& converterPlan();

}  // namespace quorvex
