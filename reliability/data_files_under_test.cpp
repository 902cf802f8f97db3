#include "reliability/data_files_under_test.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "converter/converter_plan.h"
#include "records/player_checks.h"
#include "testsupport/set_clock.h"
#include "tools/sample_records.h"
#include "tools/sample_values.h"
#include "upgrader/upgrader_plan.h"

namespace quorvex::reliability {

namespace {

using sample::SampleRandom;

// The date the conversions write.
constexpr CalendarDate kConversionDate{2031, 3, 9};

template <typename Record>
void append(Bytes& bytes, const Record& record) {
  const auto* first = reinterpret_cast<const std::uint8_t*>(&record);
  bytes.insert(bytes.end(), first, first + sizeof(Record));
}

template <auto Sample>
Bytes sampled(std::uint64_t seed, std::size_t count) {
  SampleRandom random(seed);
  Bytes bytes;
  for (std::size_t k = 0; k < count; ++k) append(bytes, Sample(random));
  return bytes;
}

// Converts every whole record through one output record, with the file's own conversion, as the pass
// does: bytes that a conversion does not write keep what the record before left there. A player
// file's codes are drawn from the start, and the date is the conversions' date.
Bytes convertRecords(const DataFileRow& row, const Bytes& old) {
  const RecordConversion& conversion = *row.conversion;
  testsupport::SetClock clock(kConversionDate);
  ClockDates dates(clock);
  RandomGenerator codes;
  ConversionContext context{codes, dates};
  Bytes out(conversion.newSize, 0);
  Bytes converted;
  for (std::size_t at = 0; at + conversion.oldSize <= old.size(); at += conversion.oldSize) {
    if (conversion.convert(old.data() + at, out.data(), context)) {
      throw std::logic_error("a valid sample record was refused");
    }
    converted.insert(converted.end(), out.begin(), out.end());
  }
  return converted;
}

// Values of fields as a game in play gives them.
struct Play {
  SampleRandom& random;

  // Any bytes behind the text: the game writes a text over whatever the field held.
  template <std::size_t N>
  void text(CountedString<N>& field) {
    for (Byte& c : field.chars) c = static_cast<Byte>(random.next());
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
      if constexpr (std::is_same_v<Field, CountedString<15>>) {
        if (field.name == "code15_1330") return code(value);
      }
      text(value);
    } else if constexpr (std::is_same_v<Field, Byte> || player_checks::kIsByteArray<Field>) {
      if (field.range != nullptr) return ranged(value, *field.range);
      any(value);
    } else {
      any(value);
    }
  }
};

// A player record of 0.18 or later in play: every field but the reserved bytes.
template <typename Record>
  requires std::is_same_v<Record, PlayerRecordV18> || std::is_same_v<Record, PlayerRecordV20>
void play(Record& record, SampleRandom& random) {
  Play play{random};
  auto field = [&play](const PlayerField& field, auto& value) { play.playerField(field, value); };
  visitPlayerFieldsUpTo1297(field, record);
  visitPlayerFieldsFrom1298(field, record);
  if constexpr (requires { record.int16_1355; }) play.any(record.int16_1355);
}

// A section record in play takes the values of another record of its kind (the sample maker's), any
// bytes behind its texts and any valid date.
template <std::size_t N>
void scribbleBehind(SampleRandom& random, CountedString<N>& field) {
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

void play(KingRecordV18& r, SampleRandom& random) {
  r = sample::sampleRecord<KingRecordV18>(random);
  scribbleBehindAll(random, r.text30_0000, r.text15_0051, r.texts30_0069);
}

void play(MailRecordV18& r, SampleRandom& random) {
  r = sample::sampleRecord<MailRecordV18>(random);
  Play{random}.date(r.date_0032);
  scribbleBehindAll(random, r.text30_0000, r.text30_0042, r.texts100_0075);
}

void play(QuestRecordV18& r, SampleRandom& random) {
  r = sample::sampleRecord<QuestRecordV18>(random);
  Play{random}.date(r.date_0052);
  scribbleBehindAll(random, r.text20_0000, r.text30_0021, r.text90_0065, r.text30_0156, r.text30_0193);
}

void play(DrinkRecordV18& r, SampleRandom& random) {
  r = sample::sampleRecord<DrinkRecordV18>(random);
  Play{random}.date(r.date_0062);
  Play{random}.date(r.date_0178);
  scribbleBehindAll(random, r.text30_0000, r.text30_0031, r.text70_0071, r.text30_0146);
}

void play(MarketRecordV18& r, SampleRandom& random) {
  r = sample::sampleRecord<MarketRecordV18>(random);
  Play{random}.date(r.date_0034);
  scribbleBehindAll(random, r.text30_0003, r.text30_0047, r.text70_0079);
}

void play(WantedRecordV18& r, SampleRandom& random) {
  r = sample::sampleRecord<WantedRecordV18>(random);
  Play{random}.date(r.date_0032);
  scribbleBehindAll(random, r.text30_0000, r.text30_0041);
}

template <typename Record>
void playRecords(Bytes& bytes, std::uint64_t seed) {
  SampleRandom random(seed);
  for (std::size_t at = 0; at + sizeof(Record) <= bytes.size(); at += sizeof(Record)) {
    Record record;
    std::memcpy(&record, bytes.data() + at, sizeof(Record));
    play(record, random);
    std::memcpy(bytes.data() + at, &record, sizeof(Record));
  }
}

std::string kindName(const ProgramUnderTest& program, DataFileNames file) {
  const std::string_view data = file.data.substr(file.data.find('\\') + 1);
  return program.name + "_" + std::string(data.substr(0, data.find('.')));
}

// Each data file of a program's plan, with the sample maker's records of its old layout and the play
// of its new one, taken by the file's record types.
template <typename Files>
void addFilesOf(std::vector<DataFileUnderTest>& files, const ProgramUnderTest& program, const ProgramPlan& plan,
                const Files& declared) {
  std::size_t k = 0;
  forEachDataFile(declared, [&](const auto& file) {
    using File = std::decay_t<decltype(file)>;
    const DataFileRow& row = plan.dataFiles.at(k++);
    files.push_back({kindName(program, row.names), &program, row.names, row.layouts, &row,
                     sampled<sample::sampleRecord<typename File::OldRecord>>, playRecords<typename File::NewRecord>});
  });
}

std::vector<DataFileUnderTest> makeKinds() {
  std::vector<DataFileUnderTest> files;
  addFilesOf(files, theConverter(), converterPlan(), kConverterDataFiles);
  addFilesOf(files, theUpgrader(), upgraderPlan(), kUpgraderDataFiles);
  return files;
}

}  // namespace

Bytes DataFileUnderTest::convert(const Bytes& oldRecords) const { return convertRecords(*row, oldRecords); }

const std::vector<DataFileUnderTest>& dataFilesUnderTest() {
  static const std::vector<DataFileUnderTest> kinds = makeKinds();
  return kinds;
}

GameFiles playedSince(const ProgramUnderTest& program, GameFiles converted, std::uint64_t seed) {
  for (const DataFileUnderTest& kind : dataFilesUnderTest()) {
    if (kind.program != &program) continue;
    auto file = converted.find(std::string(kind.file.data));
    if (file != converted.end()) kind.play(file->second, seed++);
  }
  return converted;
}

}  // namespace quorvex::reliability
