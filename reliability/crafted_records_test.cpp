// A table of crafted records, taken through the data-file pass with the programs' own conversions,
// files in a row as a run takes them: the pass on its own thread with one chunk of 1,000 records,
// and in every other form (chunks of one, two and three records, two and three threads converting
// ahead of turn), gives the same files, screen, output record, codes and clock readings byte for byte.
// The records hold what makes converting ahead hard: texts whose tails carry over from record to
// record and from file to file, ranged fields at both ends of their ranges, a refused record after
// another, the King's one record from an empty or short file, empty and ragged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>

#include "converter/converter_plan.h"
#include "records/player_checks.h"
#include "reliability/files_in_row.h"
#include "tools/sample_random.h"
#include "tools/sample_records.h"
#include "upgrader/upgrader_plan.h"

namespace quorvex::reliability {
namespace {

using sample::SampleRandom;

template <typename Record>
Bytes fileOf(const std::vector<Record>& records, std::size_t partBytes = 0) {
  Bytes file;
  for (const Record& record : records) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    file.insert(file.end(), bytes, bytes + sizeof record);
  }
  file.insert(file.end(), partBytes, 0x5A);
  return file;
}

template <typename Record>
std::vector<Record> samples(Record (*make)(SampleRandom&), std::size_t count, std::uint64_t seed) {
  SampleRandom random(seed);
  std::vector<Record> records;
  for (std::size_t k = 0; k < count; ++k) records.push_back(make(random));
  return records;
}

template <std::size_t N>
void fillText(CountedString<N>& text, std::uint8_t length, std::uint8_t character) {
  text.length = length;
  std::fill(text.chars.begin(), text.chars.end(), character);
}
template <std::size_t N, std::size_t K>
void fillText(std::array<CountedString<N>, K>& texts, std::uint8_t length, std::uint8_t character) {
  for (auto& text : texts) fillText(text, length, character);
}
template <typename Field>
void fillText(Field&, std::uint8_t, std::uint8_t) {}

// Every text of a player record at `length` (beyond the capacity: cut to it), in `character`s.
template <typename Record>
Record withPlayerTexts(Record record, std::uint8_t length, std::uint8_t character) {
  visitPlayerFieldsUpTo1297([&](const PlayerField&, auto& field) { fillText(field, length, character); }, record);
  return record;
}

template <typename Record>
Record withRangedEnds(Record record, bool high) {
  record.byte_0063 = high ? 9 : 0;
  record.bytes_0272.fill(high ? 14 : 0);
  record.bytes_0272[3] = high ? 0 : 14;
  record.byte_0714 = high ? 10 : 0;
  return record;
}

// The tails the first records leave: full texts, then shorter ones, then none at all.
template <typename Record>
std::vector<Record> playersWithTails(Record (*make)(SampleRandom&), std::size_t count, std::uint64_t seed) {
  std::vector<Record> records = samples(make, count, seed);
  records.at(0) = withPlayerTexts(records.at(0), 255, 'W');
  records.at(2) = withPlayerTexts(records.at(2), 3, 'x');
  records.at(3) = withPlayerTexts(records.at(3), 0, 'y');
  return records;
}

struct CraftedCase : FilesInRow {
  std::string what;
};

std::vector<CraftedCase> craftedCases() {
  std::vector<CraftedCase> cases;
  // Each case takes the conversion and form of its first file's row in the program's plan.
  const auto add = [&](std::string what, const ProgramPlan& plan, std::vector<std::pair<std::string, Bytes>> files) {
    const DataFileRow* row = &rowOf(plan, files.front().first);
    cases.push_back(CraftedCase{{row, std::move(files)}, std::move(what)});
  };
  const auto player = [&](std::string what, std::vector<std::pair<std::string, Bytes>> files) {
    add("converter players: " + what, converterPlan(), std::move(files));
  };
  player("tails across records and files",
         {{"DATA\\USERS.DAT", fileOf(playersWithTails(sample::sampleRecord<PlayerRecordV17>, 9, 1))},
          {"DATA\\NPCS.DAT", fileOf(samples(sample::sampleRecord<PlayerRecordV17>, 6, 2))}});
  {
    std::vector<PlayerRecordV17> records = samples(sample::sampleRecord<PlayerRecordV17>, 7, 3);
    for (std::size_t k = 0; k < records.size(); ++k) records[k] = withRangedEnds(records[k], k % 2 == 0);
    player("ranged fields at both ends of their ranges", {{"DATA\\USERS.DAT", fileOf(records)}});
  }
  {
    std::vector<PlayerRecordV17> records = playersWithTails(sample::sampleRecord<PlayerRecordV17>, 10, 4);
    records.at(4).byte_0063 = 10;
    records.at(7).bytes_0272[4] = 0xFF;
    player("the lower of two refused records, and the file after it",
           {{"DATA\\USERS.DAT", fileOf(records)},
            {"DATA\\NPCS.DAT", fileOf(samples(sample::sampleRecord<PlayerRecordV17>, 5, 5))}});
  }
  player("an empty file and a ragged one",
         {{"DATA\\USERS.DAT", {}},
          {"DATA\\NPCS.DAT", fileOf(playersWithTails(sample::sampleRecord<PlayerRecordV17>, 5, 6), 700)}});
  add("upgrader players: tails across records and files", upgraderPlan(),
                   {{"DATA\\USERS.DAT", fileOf(playersWithTails(sample::sampleRecord<PlayerRecordV18>, 8, 7))},
                    {"DATA\\NPCS.DAT", fileOf(samples(sample::sampleRecord<PlayerRecordV18>, 7, 8), 1)}});

  for (const auto& [what, bytes] : std::vector<std::pair<std::string, Bytes>>{
           {"an empty file", {}},
           {"a short file", Bytes{3, 'A', 'b', 'c', 'd'}},
           {"one record", fileOf(samples(sample::sampleRecord<KingRecordV17>, 1, 9))},
           {"three records and a part", fileOf(samples(sample::sampleRecord<KingRecordV17>, 3, 10), 100)}}) {
    add("King: " + what, converterPlan(), {{"DATA\\KING.DAT", bytes}});
  }
  {
    std::vector<MailRecordV17> records = samples(sample::sampleRecord<MailRecordV17>, 9, 11);
    fillText(records.at(0).text30_0000, 30, 'F');
    fillText(records.at(0).texts100_0075, 90, 'L');
    fillText(records.at(1).texts100_0075, 200, 'M');
    fillText(records.at(2).texts100_0075, 0, 'N');
    add("mail: tails and message lines beyond 90", converterPlan(),
                     {{"DATA\\MAIL.DAT", fileOf(records)}});
  }
  {
    std::vector<QuestRecordV17> records = samples(sample::sampleRecord<QuestRecordV17>, 8, 12);
    fillText(records.at(0).text90_0065, 90, 'Q');
    for (std::size_t k = 1; k < 4; ++k) {
      const bool high = k % 2 == 1;
      records[k].byte_0061 = high ? 1 : 0;
      records[k].byte_0062 = high ? 4 : 0;
      records[k].byte_0187 = high ? 9 : 0;
      records[k].byte_0231 = high ? 5 : 0;
      records[k].byte_0233 = high ? 5 : 0;
    }
    records.at(6).byte_0062 = 5;
    add("quests: ranged ends and a refused record", converterPlan(),
                     {{"DATA\\RQUESTS.DAT", fileOf(records)}});
  }
  {
    std::vector<DrinkRecordV17> records = samples(sample::sampleRecord<DrinkRecordV17>, 7, 13);
    fillText(records.at(0).text70_0071, 70, 'D');
    records.at(1).byte_0177 = 9;
    records.at(2).byte_0177 = 0;
    add("drinks: ranged ends and tails", converterPlan(),
                     {{"DATA\\DRINKS.DAT", fileOf(records, 3)}});
    records.at(5).byte_0177 = 0x80;
    add("drinks: a refused record", converterPlan(),
                     {{"DATA\\DRINKS.DAT", fileOf(records)}});
  }
  {
    std::vector<MarketRecordV17> records = samples(sample::sampleRecord<MarketRecordV17>, 6, 14);
    fillText(records.at(0).text70_0079, 70, 'P');
    records.at(1).byte_0002 = 14;
    records.at(2).byte_0002 = 0;
    records.at(4).byte_0002 = 15;
    add("market: ranged ends and a refused record", converterPlan(),
                     {{"DATA\\PLMARKET.DAT", fileOf(records)}});
  }
  add("wanted: a ragged file", converterPlan(),
                   {{"DATA\\WANTED.DAT", fileOf(samples(sample::sampleRecord<WantedRecordV17>, 11, 15), 40)}});
  return cases;
}

TEST(CraftedRecordsTest, EveryFormOfThePassGivesWhatOneThreadGives) {
  const RunSettings oneThread{false, kRecordsPerChunk};
  const RunSettings forms[] = {{false, 1}, {true, 1}, {true, 2}, {true, 3}, {true, kRecordsPerChunk}};
  for (const CraftedCase& c : craftedCases()) {
    for (int clockTurn : {3, 1 << 30}) {
      const RowOutcome expected = convertInRow(c, oneThread, clockTurn);
      for (const RunSettings& form : forms) {
        SCOPED_TRACE(c.what + (form.partnerThread ? ", a partner thread" : ", no partner thread") + ", chunks of " +
                     std::to_string(form.recordsPerChunk) + ", clock turning at reading " + std::to_string(clockTurn));
        EXPECT_EQ(outcomeDifference(expected, convertInRow(c, form, clockTurn)), "");
      }
    }
  }
}

// The table means what it says: its refused records are refused, the lower one named, and the
// file after them converted all the same.
TEST(CraftedRecordsTest, TheRefusedRecordsOfTheTableAreRefused) {
  const std::vector<CraftedCase> cases = craftedCases();
  const auto find = [&](std::string_view what) {
    return *std::find_if(cases.begin(), cases.end(), [&](const CraftedCase& c) { return c.what.starts_with(what); });
  };
  const RowOutcome players = convertInRow(find("converter players: the lower"), RunSettings{}, 1 << 30);
  EXPECT_NE(players.transcript.find("Record 5 of DATA\\USERS.DAT holds 10 in byte_0063, outside 0..9."),
            std::string::npos)
      << players.transcript;
  EXPECT_NE(players.transcript.find("{White} DONE."), std::string::npos) << players.transcript;
  const RowOutcome market = convertInRow(find("market"), RunSettings{}, 1 << 30);
  EXPECT_NE(market.transcript.find("Record 5 of DATA\\PLMARKET.DAT holds 15 in byte_0002, outside 0..14."),
            std::string::npos)
      << market.transcript;
}

}  // namespace
}  // namespace quorvex::reliability
