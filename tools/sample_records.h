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

// A record of the layout `Record`, as the installation holds it; `random` is the stream of one file.
// There is one for each layout of the data files of both installed versions (0.19 files have the
// 0.18 layouts): PlayerRecordV17 and PlayerRecordV18, KingRecordV17 and KingRecordV18, and so on.
template <typename Record>
Record sampleRecord(SampleRandom& random);
template <>
PlayerRecordV17 sampleRecord<PlayerRecordV17>(SampleRandom& random);
template <>
PlayerRecordV18 sampleRecord<PlayerRecordV18>(SampleRandom& random);
template <>
KingRecordV17 sampleRecord<KingRecordV17>(SampleRandom& random);
template <>
KingRecordV18 sampleRecord<KingRecordV18>(SampleRandom& random);
template <>
MailRecordV17 sampleRecord<MailRecordV17>(SampleRandom& random);
template <>
MailRecordV18 sampleRecord<MailRecordV18>(SampleRandom& random);
template <>
QuestRecordV17 sampleRecord<QuestRecordV17>(SampleRandom& random);
template <>
QuestRecordV18 sampleRecord<QuestRecordV18>(SampleRandom& random);
template <>
DrinkRecordV17 sampleRecord<DrinkRecordV17>(SampleRandom& random);
template <>
DrinkRecordV18 sampleRecord<DrinkRecordV18>(SampleRandom& random);
template <>
MarketRecordV17 sampleRecord<MarketRecordV17>(SampleRandom& random);
template <>
MarketRecordV18 sampleRecord<MarketRecordV18>(SampleRandom& random);
template <>
WantedRecordV17 sampleRecord<WantedRecordV17>(SampleRandom& random);
template <>
WantedRecordV18 sampleRecord<WantedRecordV18>(SampleRandom& random);

}  // namespace quorvex::sample
