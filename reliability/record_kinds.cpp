/*
 * Builds a table of record kinds, one for each data file that the converter and the upgrader name,
 * and uses it to age converted files as play would. Each kind holds three plain functions: one
 * makes old records from a seed, one converts them in memory, one overwrites converted records in
 * place with values a game could leave. The table is built on first use and then shared by its
 * callers. Random values come from seeded generators, so the order of draws decides which bytes a
 * seed gives.
 */
#include "reliability/record_kinds.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "converter/converter_run.h"
#include "converter/drink_conversion.h"
#include "converter/king_conversion.h"
#include "converter/mail_conversion.h"
#include "converter/market_conversion.h"
#include "converter/player_conversion.h"
#include "converter/quest_conversion.h"
#include "converter/wanted_conversion.h"
#include "records/player_checks.h"
#include "testsupport/set_clock.h"
#include "tools/sample_records.h"
#include "tools/sample_values.h"
#include "upgrader/player_upgrade.h"
#include "upgrader/upgrader_run.h"

namespace quorvex::reliability {

namespace {

using sample::SampleRandom;

// The date the conversions write.
constexpr CalendarDate kConversionDate{2031, 3, 9};

// Copies the record's bytes as they lie in memory, so Record must be trivially copyable and laid
// out as in the file.
template <typename Record>
void append(Bytes& bytes, const Record& record) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(&record);
  bytes.insert(bytes.end(), first, first + sizeof(Record));
}

// One generator runs through all the records, so each record depends on the draws of those before
// it.
template <auto Sample>
Bytes sampled(std::uint64_t seed, std::size_t count) {
  SampleRandom random(seed);
  Bytes bytes;
  for (std::size_t k = 0; k < count; ++k) append(bytes, Sample(random));
  return bytes;
}

// Converts every whole record through one pair of buffers, as the pass does: bytes that a
// conversion does not write keep what the record before left there.
template <typename Old, typename New, typename Convert>
Bytes convertRecords(const Bytes& old, Convert&& convert) {
  Old in{};
  New out{};
  Bytes converted;
  // A tail shorter than a record is dropped: with records of 100 bytes and 250 bytes of input,
  // those at 0 and 100 convert and the last 50 bytes are ignored.
  for (std::size_t at = 0; at + sizeof(Old) <= old.size(); at += sizeof(Old)) {
    std::memcpy(&in, old.data() + at, sizeof(Old));
    // A conversion returns a value only when it refuses the record, so a true result here means
    // failure, and nothing is appended for it.
    if (convert(in, out)) throw std::logic_error("a valid sample record was refused");
    append(converted, out);
  }
  return converted;
}

Bytes convertPlayers(const Bytes& old) {
  // One generator serves the whole call, so its state carries on from player to player instead of
  // starting again at each record.
  RandomGenerator codes;
  return convertRecords<PlayerRecordV17, PlayerRecordV18>(
      old, [&](const auto& in, auto& out) { return convertPlayerRecord(in, out, codes); });
}

Bytes convertKing(const Bytes& old) {
  return convertRecords<KingRecordV17, KingRecordV18>(old, [](const auto& in, auto& out) {
    return convertKingRecord(in, out);
  });
}

// A section record conversion that stores the run's date, read from the clock.
template <typename Old, typename New, std::optional<RangeViolation> (*Convert)(const Old&, New&, Clock&)>
Bytes convertDated(const Bytes& old) {
  // A set clock keeps the converted bytes independent of the day on which the code runs.
  testsupport::SetClock clock(kConversionDate);
  return convertRecords<Old, New>(old, [&](const auto& in, auto& out) { return Convert(in, out, clock); });
}

Bytes upgradePlayers(const Bytes& old) {
  return convertRecords<PlayerRecordV18, PlayerRecordV20>(old, [](const auto& in, auto& out) {
    return upgradePlayerRecord(in, out);
  });
}

// Values of fields as a game in play gives them.
struct Play {
  // Held by reference, so even a temporary Play moves the caller's generator on, and the next draw
  // continues from there.
  SampleRandom& random;

  // Any bytes behind the text: the game writes a text over whatever the field held.
  template <std::size_t N>
  void text(CountedString<N>& field) {
    // The random fill must come before setText, or it would overwrite the text.
    for (Byte& c : field.chars) c = static_cast<Byte>(random.next());
    // Fields of 15, 20 or 30 characters get name-like text; those of 70, 90 or 100 get free text.
    const bool asName = N < 50;
    field.setText(sample::textOfLength(random, sample::textLength(random, N, asName), asName));
  }
  template <std::size_t N, std::size_t K>
  void text(std::array<CountedString<N>, K>& fields) {
    for (auto& field : fields) text(field);
  }

  // Any day of any month, of a year the game may still be played in.
  void date(CountedString<8>& field) {
    char digits[9];
    // The day is drawn without regard to the month, so 02311999 can come out. Eight digits and the
    // terminator fill the nine chars exactly.
    std::snprintf(digits, sizeof digits, "%02d%02d%04d", random.between(1, 12), random.between(1, 31),
                  random.between(1980, 2099));
    field.setText(digits);
  }

  void code(CountedString<15>& field) {
    std::string code;
    for (int k = 0; k < 15; ++k) code += kCodeAlphabet[random.below(kCodeAlphabet.size())];
    field.setText(code);
  }

  void any(Byte& field) { field = static_cast<Byte>(random.next()); }
  template <typename Value>
  void any(LittleEndian<Value>& field) {
    field.set(static_cast<Value>(random.next()));
  }
  // Calls itself through the overloads for the element type, so nested arrays are filled too.
  template <typename Element, std::size_t N>
  void any(std::array<Element, N>& elements) {
    for (Element& element : elements) any(element);
  }

  void ranged(Byte& field, ByteRange range) { field = static_cast<Byte>(random.between(range.min, range.max)); }
  template <std::size_t N>
  void ranged(std::array<Byte, N>& fields, ByteRange range) {
    for (Byte& field : fields) ranged(field, range);
  }

  // A player field by its type and declared range.
  template <typename Field>
  void playerField(const PlayerField& field, Field& value) {
    if constexpr (player_checks::kIsText<Field>) {
      // Only a 15-character text can be passed to code(), so the type is tested at compile time
      // before the name is compared at run time. Other texts of that length get ordinary text.
      if constexpr (std::is_same_v<Field, CountedString<15>>) {
        if (field.name == "code15_1330") return code(value);
      }
      text(value);
    } else if constexpr (std::is_same_v<Field, Byte> || player_checks::kIsByteArray<Field>) {
      // A null range means that the field declares no limits, so any byte value will do.
      if (field.range != nullptr) return ranged(value, *field.range);
      any(value);
    } else {
      any(value);
    }
  }
};

// A player record of 0.18 or later in play: every field but the reserved bytes.
template <typename Record>
void playPlayer(Record& record, SampleRandom& random) {
  Play play{random};
  auto field = [&play](const PlayerField& field, auto& value) { play.playerField(field, value); };
  visitPlayerFieldsUpTo1297(field, record);
  visitPlayerFieldsFrom1298(field, record);
  // Compiled only for record types that have this field. It is drawn last, so its presence does
  // not shift the draws of the fields above.
  if constexpr (requires { record.int16_1355; }) play.any(record.int16_1355);
}

// A section record in play takes the values of another record of its kind (the sample maker's), any
// bytes behind its texts and any valid date.
template <std::size_t N>
void scribbleBehind(SampleRandom& random, CountedString<N>& field) {
  // Starts at the stored length, so the text itself stays: with N of 30 and a length of 12, bytes
  // 12 to 29 change. A full field is left as it is.
  for (std::size_t k = field.length; k < N; ++k) field.chars[k] = static_cast<Byte>(random.next());
}
template <std::size_t N, std::size_t K>
void scribbleBehind(SampleRandom& random, std::array<CountedString<N>, K>& fields) {
  for (auto& field : fields) scribbleBehind(random, field);
}
template <typename... Texts>
void scribbleBehindAll(SampleRandom& random, Texts&... texts) {
  (scribbleBehind(random, texts), ...);
}

void playKing(KingRecordV18& r, SampleRandom& random) {
  // The assignment replaces the whole record, so it has to precede the scribbling; the other
  // section records keep the same order for their dates too.
  r = sample::sampleKingV19(random);
  scribbleBehindAll(random, r.text30_0000, r.text15_0051, r.texts30_0069);
}

void playMail(MailRecordV18& r, SampleRandom& random) {
  r = sample::sampleMailV19(random);
  Play{random}.date(r.date_0032);
  scribbleBehindAll(random, r.text30_0000, r.text30_0042, r.texts100_0075);
}

void playQuest(QuestRecordV18& r, SampleRandom& random) {
  r = sample::sampleQuestV19(random);
  Play{random}.date(r.date_0052);
  scribbleBehindAll(random, r.text20_0000, r.text30_0021, r.text90_0065, r.text30_0156, r.text30_0193);
}

void playDrink(DrinkRecordV18& r, SampleRandom& random) {
  r = sample::sampleDrinkV19(random);
  Play{random}.date(r.date_0062);
  // Drawn independently of the first date, so either may be the earlier.
  Play{random}.date(r.date_0178);
  scribbleBehindAll(random, r.text30_0000, r.text30_0031, r.text70_0071, r.text30_0146);
}

void playMarket(MarketRecordV18& r, SampleRandom& random) {
  r = sample::sampleMarketV19(random);
  Play{random}.date(r.date_0034);
  scribbleBehindAll(random, r.text30_0003, r.text30_0047, r.text70_0079);
}

void playWanted(WantedRecordV18& r, SampleRandom& random) {
  r = sample::sampleWantedV19(random);
  Play{random}.date(r.date_0032);
  scribbleBehindAll(random, r.text30_0000, r.text30_0041);
}

template <typename Record, void (*PlayRecord)(Record&, SampleRandom&)>
void playRecords(Bytes& bytes, std::uint64_t seed) {
  SampleRandom random(seed);
  for (std::size_t at = 0; at + sizeof(Record) <= bytes.size(); at += sizeof(Record)) {
    Record record;
    // Copying the record in first keeps the bytes that PlayRecord does not set, such as a player's
    // reserved bytes. Working on a copy also avoids reading a record at an unaligned address in
    // the buffer.
    std::memcpy(&record, bytes.data() + at, sizeof(Record));
    PlayRecord(record, random);
    std::memcpy(bytes.data() + at, &record, sizeof(Record));
  }
}

std::string kindName(const ProgramUnderTest& program, DataFileNames file) {
  // For the converter, DATA\USERS.DAT gives its name followed by _USERS. Without a backslash, find
  // returns npos, adding 1 wraps to 0, and the whole name is kept.
  const std::string_view data = file.data.substr(file.data.find('\\') + 1);
  return program.name + "_" + std::string(data.substr(0, data.find('.')));
}

std::vector<RecordKind> makeKinds() {
  using namespace sample;
  const auto converter = converterDataFiles();
  const auto upgrader = upgraderDataFiles();
  struct Ways {
    Bytes (*oldRecords)(std::uint64_t, std::size_t);
    Bytes (*convert)(const Bytes&);
    void (*play)(Bytes&, std::uint64_t);
  };
  // Matched to converterDataFiles() by position, so both must list the files in the same order.
  // The first two entries are alike because both files hold player records.
  const Ways converterWays[] = {
      {sampled<samplePlayerV17>, convertPlayers, playRecords<PlayerRecordV18, playPlayer<PlayerRecordV18>>},
      {sampled<samplePlayerV17>, convertPlayers, playRecords<PlayerRecordV18, playPlayer<PlayerRecordV18>>},
      {sampled<sampleKingV17>, convertKing, playRecords<KingRecordV18, playKing>},
      {sampled<sampleMailV17>, convertDated<MailRecordV17, MailRecordV18, convertMailRecord>,
       playRecords<MailRecordV18, playMail>},
      {sampled<sampleQuestV17>, convertDated<QuestRecordV17, QuestRecordV18, convertQuestRecord>,
       playRecords<QuestRecordV18, playQuest>},
      {sampled<sampleDrinkV17>, convertDated<DrinkRecordV17, DrinkRecordV18, convertDrinkRecord>,
       playRecords<DrinkRecordV18, playDrink>},
      {sampled<sampleMarketV17>, convertDated<MarketRecordV17, MarketRecordV18, convertMarketRecord>,
       playRecords<MarketRecordV18, playMarket>},
      {sampled<sampleWantedV17>, convertDated<WantedRecordV17, WantedRecordV18, convertWantedRecord>,
       playRecords<WantedRecordV18, playWanted>},
  };
  // Catches a missing or extra entry, but not two entries in the wrong order.
  static_assert(std::size(converterWays) == std::tuple_size_v<decltype(converter)>);
  // Serves every upgrader file. upgradePlayers cuts its input by the size of PlayerRecordV18, so
  // samplePlayerV19 must give records of that size.
  const Ways upgraderWays = {sampled<samplePlayerV19>, upgradePlayers,
                             playRecords<PlayerRecordV20, playPlayer<PlayerRecordV20>>};

  std::vector<RecordKind> kinds;
  for (std::size_t k = 0; k < converter.size(); ++k) {
    const Ways& ways = converterWays[k];
    kinds.push_back({kindName(theConverter(), converter[k].names), &theConverter(), converter[k].names,
                     converter[k].layouts, ways.oldRecords, ways.convert, ways.play});
  }
  for (const LookedAtFile& file : upgrader) {
    kinds.push_back({kindName(theUpgrader(), file.names), &theUpgrader(), file.names, file.layouts,
                     upgraderWays.oldRecords, upgraderWays.convert, upgraderWays.play, true});
  }
  return kinds;
}

}  // namespace

const std::vector<RecordKind>& recordKinds() {
  static const std::vector<RecordKind> kinds = makeKinds();
  return kinds;
}

// Takes the files by value, so the caller's copy stays unchanged, and files that match no kind are
// returned as they came.
GameFiles playedSince(const ProgramUnderTest& program, GameFiles converted, std::uint64_t seed) {
  for (const RecordKind& kind : recordKinds()) {
    // Programs are compared by address, so pass theConverter() or theUpgrader() itself; a copy
    // would match no kind.
    if (kind.program != &program) continue;
    auto file = converted.find(std::string(kind.file.data));
    // The seed advances only for files that are present: starting at 5 with the second of three
    // files absent, the first gets 5 and the third 6.
    if (file != converted.end()) kind.play(file->second, seed++);
  }
  return converted;
}

}  // namespace quorvex::reliability
