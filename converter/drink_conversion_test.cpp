#include "converter/drink_conversion.h"

#include <gtest/gtest.h>

#include <tuple>

#include "records/generators.h"
#include "testsupport/record_bytes.h"
#include "testsupport/set_clock.h"

namespace quorvex {
namespace {

using namespace testsupport;

constexpr std::size_t kOld0177 = 175;  // the ranged byte, 0..9

// A record with every text at full length and byte_0177 inside its range.
Bytes craftedDrink(std::uint32_t seed) {
  Bytes old = patterned(212, seed);
  fillTexts(old, {{0, 30}, {31, 30}, {69, 70}, {144, 30}});
  old[kOld0177] = 6;
  return old;
}

std::optional<RangeViolation> convertDrink(const Bytes& old, DrinkRecordV18& out, Clock& clock) {
  // The kind of date source a run passes, reading the test's clock.
  ClockDates dates(clock);
  return convertDrinkRecord(recordFrom<DrinkRecordV17>(old), out, dates);
}

// Bytes 0 to 61 stay, a date text fills 62 to 70, bytes 69 to 175 sit 2 bytes on, a second date text
// fills 178 to 186, and bytes 176 to 211 sit 11 bytes on; the old date bytes 62 to 68 are not carried.
Expected expectedDrink(const Bytes& before, const Bytes& old, std::string_view date) {
  return Expected(before).moved(old, {{0, 0, 62}, {69, 71, 107}, {176, 187, 36}}).date(62, date).date(178, date);
}

TEST(DrinkRecord, CarriesFieldsAndDatesBothFieldsOfEachRecordAnew) {
  SetClock clock(CalendarDate{1999, 12, 31});
  DrinkRecordV18 out = recordFrom<DrinkRecordV18>(patterned(223, 44));

  Bytes first = craftedDrink(1);
  Bytes before = bytesOf(out);
  EXPECT_EQ(convertDrink(first, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expectedDrink(before, first, "12311999").bytes()));

  // Midnight passes; the second record carries negative 32- and 16-bit values, the last array element
  // ending the new record at 221 and 222.
  clock.set(CalendarDate{2000, 1, 1});
  Bytes second = craftedDrink(2);
  putBytes(second, 140, {0x00, 0x00, 0x00, 0x80});  // int32_0142
  putBytes(second, 178, {0xFF, 0xFF});              // int16s_0189[1]
  putBytes(second, 210, {0x01, 0x80});              // int16s_0189[17]
  before = bytesOf(out);
  EXPECT_EQ(convertDrink(second, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expectedDrink(before, second, "01012000").bytes()));
}

TEST(DrinkRecord, BothDatesOfARecordComeFromOneReadingOfTheClock) {
  // A clock whose date moves on at every reading: a record never carries two different dates.
  SetClock clock([](int call) { return CalendarDate{2001, 2, 10 + call}; });
  DrinkRecordV18 out{};
  for (std::string_view date : {"02102001", "02112001"}) {
    Bytes old = craftedDrink(8);
    Bytes before = bytesOf(out);
    EXPECT_EQ(convertDrink(old, out, clock), std::nullopt);
    EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expectedDrink(before, old, date).bytes()));
  }
}

TEST(DrinkRecord, CarriesTheRangedValueAtBothEndsOfItsRange) {
  for (Byte value : {Byte{0}, Byte{9}}) {
    SCOPED_TRACE(static_cast<int>(value));
    SetClock clock(CalendarDate{2003, 12, 25});
    Bytes old = craftedDrink(3);
    old[kOld0177] = value;
    DrinkRecordV18 out{};
    Bytes before = bytesOf(out);
    EXPECT_EQ(convertDrink(old, out, clock), std::nullopt);
    EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expectedDrink(before, old, "12252003").bytes()));
  }
}

TEST(DrinkRecord, RefusesAnOutOfRangeValueAndTouchesNothing) {
  const std::vector<std::pair<Byte, int>> refusals = {{0xFF, -1}, {10, 10}, {0x7F, 127}, {0x80, -128}};
  for (auto [stored, value] : refusals) {
    SCOPED_TRACE(value);
    SetClock clock(CalendarDate{2003, 12, 25});
    Bytes old = craftedDrink(4);
    old[kOld0177] = stored;
    Bytes before = patterned(223, 66);
    DrinkRecordV18 out = recordFrom<DrinkRecordV18>(before);
    EXPECT_EQ(convertDrink(old, out, clock), (RangeViolation{"byte_0177", value, {0, 9}}));
    EXPECT_EQ(hexDump(bytesOf(out)), hexDump(before));
    EXPECT_EQ(clock.calls(), 0);
  }
}

TEST(DrinkRecord, CutsATextWhoseLengthByteExceedsItsCapacity) {
  SetClock clock(CalendarDate{2003, 12, 25});
  Bytes old = craftedDrink(5);
  old[31] = 31;    // text30_0031
  old[69] = 255;   // text70_0071
  old[144] = 71;   // text30_0146
  DrinkRecordV18 out{};
  Expected expected = expectedDrink(bytesOf(out), old, "12252003").put(31, {30}).put(71, {70}).put(146, {30});
  EXPECT_EQ(convertDrink(old, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expected.bytes()));
}

TEST(DrinkRecord, BytesBehindATextKeepWhatTheOutputBufferHeld) {
  SetClock clock(CalendarDate{2003, 12, 25});
  // Old offset, new offset and capacity of each text field.
  const std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> texts = {
      {0, 0, 30}, {31, 31, 30}, {69, 71, 70}, {144, 146, 30}};
  DrinkRecordV18 out{};
  Bytes first = craftedDrink(6);
  Bytes second = craftedDrink(7);
  for (auto [oldAt, newAt, capacity] : texts) {
    writeText(first, oldAt, "ABCDEFGH");
    writeText(second, oldAt, "XY");
  }

  Expected afterFirst = expectedDrink(bytesOf(out), first, "12252003");
  for (auto [oldAt, newAt, capacity] : texts) afterFirst.put(newAt, textField(capacity, 8, "ABCDEFGH"));
  EXPECT_EQ(convertDrink(first, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(afterFirst.bytes()));

  Expected afterSecond = expectedDrink(bytesOf(out), second, "12252003");
  for (auto [oldAt, newAt, capacity] : texts) afterSecond.put(newAt, textField(capacity, 2, "XY", "CDEFGH"));
  EXPECT_EQ(convertDrink(second, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(afterSecond.bytes()));
}

}  // namespace
}  // namespace quorvex
