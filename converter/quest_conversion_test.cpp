/*
 * Tests the quest conversion on whole records as raw bytes. Each case builds a 300-byte old record
 * from a seeded pattern, converts it with a clock set by the test, and compares all 302 output
 * bytes with an expectation put together from the old bytes, the date text and the output's
 * earlier contents. The earlier contents matter because the conversion leaves bytes behind short
 * texts alone. The cases cover the shift of fields, both ends of the ranges, refusals, overlong
 * texts and leftover bytes.
 */
#include "converter/quest_conversion.h"

#include <gtest/gtest.h>

#include <tuple>

#include "records/generators.h"
#include "testsupport/record_bytes.h"
#include "testsupport/set_clock.h"

namespace quorvex {
namespace {

using namespace testsupport;

// Old offsets of the five ranged bytes: byte_0061, byte_0062, byte_0187, byte_0231, byte_0233.
constexpr std::size_t kOld0061 = 59, kOld0062 = 60, kOld0187 = 185, kOld0231 = 229, kOld0233 = 231;

// A record with every text at full length and the ranged bytes inside their ranges.
Bytes craftedQuest(std::uint32_t seed) {
  // The pattern comes first because the lines below overwrite parts of it; fields not named here
  // keep pattern bytes, so a field carried to the wrong place shows up.
  Bytes old = patterned(300, seed);
  // Each pair is the old offset of a length byte and the capacity behind it. At full length every
  // character is carried, which lets the expectation move whole blocks without regard to leftover
  // bytes.
  fillTexts(old, {{0, 20}, {21, 30}, {63, 90}, {154, 30}, {191, 30}});
  old[kOld0061] = 1;
  old[kOld0062] = 2;
  old[kOld0187] = 7;
  old[kOld0231] = 3;
  old[kOld0233] = 4;
  return old;
}

std::optional<RangeViolation> convertQuest(const Bytes& old, QuestRecordV18& out, Clock& clock) {
  // The kind of date source a run passes, reading the test's clock.
  ClockDates dates(clock);
  return convertQuestRecord(recordFrom<QuestRecordV17>(old), out, dates);
}

// Bytes 0 to 51 stay, the date text fills 52 to 60, and bytes 59 to 299 sit 2 bytes on; the old date
// bytes 52 to 58 are not carried.
Expected expectedQuest(const Bytes& before, const Bytes& old, std::string_view date) {
  // Each triple is old offset, new offset and byte count. The second block runs from 59 to the old
  // end, 59 + 241 = 300, and lands on 61 to 301. The date text takes 9 bytes at 52, a length byte
  // and 8 digits, which closes the gap between the blocks.
  return Expected(before).moved(old, {{0, 0, 52}, {59, 61, 241}}).date(52, date);
}

TEST(QuestRecord, CarriesFieldsTwoBytesOnAndDatesEachRecordAnew) {
  SetClock clock(CalendarDate{1999, 12, 31});
  // The output starts with a pattern rather than zeros, so that a byte the conversion fails to
  // write differs from the expected one.
  QuestRecordV18 out = recordFrom<QuestRecordV18>(patterned(302, 55));

  Bytes first = craftedQuest(1);
  // Taken before the call, since the expectation builds on what the output held at that moment.
  Bytes before = bytesOf(out);
  EXPECT_EQ(convertQuest(first, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expectedQuest(before, first, "12311999").bytes()));

  // Midnight passes; the second record carries 16-bit values with the top bit set.
  clock.set(CalendarDate{2000, 1, 1});
  Bytes second = craftedQuest(2);
  // Low byte first, 00 80 is 0x8000, which is -32768 as a signed number.
  putBytes(second, 187, {0x00, 0x80});                   // int16_0189
  putBytes(second, 232, {0xFF, 0xFF, 0x01, 0x80});       // int16pairs_0234[1]
  // The pairs are counted from 1 and take 4 bytes each from old offset 232, so number 17 sits at
  // 232 + 16 * 4 = 296 and ends the record.
  putBytes(second, 296, {0xFE, 0xFF, 0x00, 0x80});       // int16pairs_0234[17]
  // The same output record is used again, so its contents after the first conversion are the new
  // starting point.
  before = bytesOf(out);
  EXPECT_EQ(convertQuest(second, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expectedQuest(before, second, "01012000").bytes()));
}

TEST(QuestRecord, CarriesRangedValuesAtBothEndsOfTheirRanges) {
  struct Ends {
    const char* name;
    Byte v0061, v0062, v0187, v0231, v0233;
  };
  // The highest values are the upper limits themselves, 1, 4, 9, 5 and 5, which shows that the
  // ranges include both ends.
  for (const Ends& ends : {Ends{"lowest", 0, 0, 0, 0, 0}, Ends{"highest", 1, 4, 9, 5, 5}}) {
    SCOPED_TRACE(ends.name);
    SetClock clock(CalendarDate{2003, 12, 25});
    Bytes old = craftedQuest(3);
    old[kOld0061] = ends.v0061;
    old[kOld0062] = ends.v0062;
    old[kOld0187] = ends.v0187;
    old[kOld0231] = ends.v0231;
    old[kOld0233] = ends.v0233;
    QuestRecordV18 out{};
    Bytes before = bytesOf(out);
    EXPECT_EQ(convertQuest(old, out, clock), std::nullopt);
    EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expectedQuest(before, old, "12252003").bytes()));
  }
}

TEST(QuestRecord, RefusesTheFirstRangedValueOutOfRangeAndTouchesNothing) {
  struct Refusal {
    std::vector<std::pair<std::size_t, Byte>> values;  // old offset and stored byte
    RangeViolation expected;
  };
  // Stored bytes are judged as signed: 0xFF is reported as -1 and 0x80 as -128, while 0x7F stays
  // 127. The values of a case are listed from the back of the record, so the order of the list
  // cannot be what decides which field is named.
  const std::vector<Refusal> refusals = {
      {{{kOld0061, 0xFF}}, {"byte_0061", -1, {0, 1}}},
      {{{kOld0061, 2}}, {"byte_0061", 2, {0, 1}}},
      {{{kOld0062, 5}}, {"byte_0062", 5, {0, 4}}},
      {{{kOld0062, 0x80}}, {"byte_0062", -128, {0, 4}}},
      {{{kOld0187, 10}}, {"byte_0187", 10, {0, 9}}},
      {{{kOld0187, 0x7F}}, {"byte_0187", 127, {0, 9}}},
      {{{kOld0231, 6}}, {"byte_0231", 6, {0, 5}}},
      {{{kOld0233, 0xFE}}, {"byte_0233", -2, {0, 5}}},
      {{{kOld0233, 6}}, {"byte_0233", 6, {0, 5}}},
      // Several at once: the first in layout order is named.
      {{{kOld0233, 6}, {kOld0231, 6}, {kOld0187, 10}, {kOld0062, 5}, {kOld0061, 2}}, {"byte_0061", 2, {0, 1}}},
      {{{kOld0233, 6}, {kOld0231, 6}, {kOld0187, 10}, {kOld0062, 0xFF}}, {"byte_0062", -1, {0, 4}}},
      {{{kOld0233, 6}, {kOld0231, 6}, {kOld0187, 0x80}}, {"byte_0187", -128, {0, 9}}},
      {{{kOld0233, 0xFF}, {kOld0231, 0xFF}}, {"byte_0231", -1, {0, 5}}},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.expected.field + " = " + std::to_string(refusal.expected.value));
    SetClock clock(CalendarDate{2003, 12, 25});
    Bytes old = craftedQuest(4);
    for (auto [at, value] : refusal.values) old[at] = value;
    // A pattern unlike the old record's, so that even a single field stored before the refusal
    // would be seen.
    Bytes before = patterned(302, 66);
    QuestRecordV18 out = recordFrom<QuestRecordV18>(before);
    EXPECT_EQ(convertQuest(old, out, clock), refusal.expected);
    EXPECT_EQ(hexDump(bytesOf(out)), hexDump(before));
    // A refused record must not read the clock at all; the date is drawn only after the check has
    // passed.
    EXPECT_EQ(clock.calls(), 0);
  }
}

TEST(QuestRecord, CutsATextWhoseLengthByteExceedsItsCapacity) {
  SetClock clock(CalendarDate{2003, 12, 25});
  Bytes old = craftedQuest(5);
  old[0] = 21;     // text20_0000
  old[63] = 255;   // text90_0065
  old[191] = 31;   // text30_0193
  QuestRecordV18 out{};
  // The moved blocks bring the overlong length bytes along, so they are replaced by the capacities
  // 20, 90 and 30 at the new offsets 0, 65 and 193. The characters stay as moved, because a cut
  // text is still a full one.
  Expected expected = expectedQuest(bytesOf(out), old, "12252003").put(0, {20}).put(65, {90}).put(193, {30});
  EXPECT_EQ(convertQuest(old, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expected.bytes()));
}

TEST(QuestRecord, BytesBehindATextKeepWhatTheOutputBufferHeld) {
  SetClock clock(CalendarDate{2003, 12, 25});
  // Old offset, new offset and capacity of each text field.
  const std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> texts = {
      {0, 0, 20}, {21, 21, 30}, {63, 65, 90}, {154, 156, 30}, {191, 193, 30}};
  QuestRecordV18 out{};
  Bytes first = craftedQuest(6);
  Bytes second = craftedQuest(7);
  for (auto [oldAt, newAt, capacity] : texts) {
    writeText(first, oldAt, "ABCDEFGH");
    writeText(second, oldAt, "XY");
  }

  Expected afterFirst = expectedQuest(bytesOf(out), first, "12252003");
  // Overrides the moved text fields, since pattern bytes behind the 8 stored characters are not
  // carried from the old record.
  for (auto [oldAt, newAt, capacity] : texts) afterFirst.put(newAt, textField(capacity, 8, "ABCDEFGH"));
  EXPECT_EQ(convertQuest(first, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(afterFirst.bytes()));

  Expected afterSecond = expectedQuest(bytesOf(out), second, "12252003");
  // With length 2 only X and Y are written over A and B, so CDEFGH from the first conversion still
  // stands behind them.
  for (auto [oldAt, newAt, capacity] : texts) afterSecond.put(newAt, textField(capacity, 2, "XY", "CDEFGH"));
  EXPECT_EQ(convertQuest(second, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(afterSecond.bytes()));
}

}  // namespace
}  // namespace quorvex
