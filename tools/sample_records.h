// Sample records of every file of both installed versions, one by one, with plausible contents:
// texts that fit their capacities, ranged fields within their ranges, names and numbers of many
// lengths.
#pragma once

#include "records/drink_record.h"
#include "records/king_record.h"
#include "records/mail_record.h"
#include "records/market_record.h"
#include "records/player_record_v17.h"
#include "records/player_record_v18.h"
#include "records/quest_record.h"
#include "records/wanted_record.h"
#include "tools/sample_random.h"

namespace quorvex::sample {

// The records, one by one, as the installation holds them. `random` is the stream of one file.
PlayerRecordV17 samplePlayerV17(SampleRandom& random);
PlayerRecordV18 samplePlayerV19(SampleRandom& random);
KingRecordV17 sampleKingV17(SampleRandom& random);
KingRecordV18 sampleKingV19(SampleRandom& random);
MailRecordV17 sampleMailV17(SampleRandom& random);
MailRecordV18 sampleMailV19(SampleRandom& random);
QuestRecordV17 sampleQuestV17(SampleRandom& random);
QuestRecordV18 sampleQuestV19(SampleRandom& random);
DrinkRecordV17 sampleDrinkV17(SampleRandom& random);
DrinkRecordV18 sampleDrinkV19(SampleRandom& random);
MarketRecordV17 sampleMarketV17(SampleRandom& random);
MarketRecordV18 sampleMarketV19(SampleRandom& random);
WantedRecordV17 sampleWantedV17(SampleRandom& random);
WantedRecordV18 sampleWantedV19(SampleRandom& random);

}  // namespace quorvex::sample
