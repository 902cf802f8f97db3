#include "converter/wanted_conversion.h"

#include <gtest/gtest.h>

#include <tuple>

#include "records/generators.h"
#include "testsupport/record_bytes.h"
#include "testsupport/set_clock.h"

namespace quorvex {
namespace {

using namespace testsupport;

// A record with both texts at full length.
Bytes craftedWanted(std::uint32_t seed) {
  Bytes old = patterned(79, seed);
  fillTexts(old, {{0, 30}, {39, 30}});
  return old;
}

Bytes convertWanted(const Bytes& old, WantedRecordV18& out, Clock& clock) {
  // The kind of date source a run passes, reading the test's clock.
  ClockDates dates(clock);
  convertWantedRecord(recordFrom<WantedRecordV17>(old), out, dates);
  return bytesOf(out);
}

// Bytes 0 to 31 stay, the date text fills 32 to 40, and bytes 39 to 78 sit 2 bytes on; the old date
// bytes 32 to 38 are not carried.
Expected expectedWanted(const Bytes& before, const Bytes& old, std::string_view date) {
  return Expected(before).moved(old, {{0, 0, 32}, {39, 41, 40}}).date(32, date);
}

TEST(WantedRecord, CarriesFieldsTwoBytesOnAndDatesEachRecordAnew) {
  SetClock clock(CalendarDate{1999, 12, 31});
  WantedRecordV18 out = recordFrom<WantedRecordV18>(patterned(81, 22));

  Bytes first = craftedWanted(1);
  Bytes before = bytesOf(out);
  EXPECT_EQ(hexDump(convertWanted(first, out, clock)), hexDump(expectedWanted(before, first, "12311999").bytes()));

  // Midnight passes; the second record carries a negative 32-bit value and bytes above 127.
  clock.set(CalendarDate{2000, 1, 1});
  Bytes second = craftedWanted(2);
  putBytes(second, 70, {0xFF, 0xFF, 0xFF, 0xFF});  // int32_0072
  putBytes(second, 74, {0x80, 0xFF, 0x81, 0xFE, 0x7F});  // byte_0076 to byte_0080
  before = bytesOf(out);
  EXPECT_EQ(hexDump(convertWanted(second, out, clock)), hexDump(expectedWanted(before, second, "01012000").bytes()));
}

TEST(WantedRecord, CutsATextWhoseLengthByteExceedsItsCapacity) {
  SetClock clock(CalendarDate{2003, 12, 25});
  Bytes old = craftedWanted(3);
  old[0] = 31;    // text30_0000
  old[39] = 255;  // text30_0041
  WantedRecordV18 out{};
  Expected expected = expectedWanted(bytesOf(out), old, "12252003").put(0, {30}).put(41, {30});
  EXPECT_EQ(hexDump(convertWanted(old, out, clock)), hexDump(expected.bytes()));
}

TEST(WantedRecord, BytesBehindATextKeepWhatTheOutputBufferHeld) {
  SetClock clock(CalendarDate{2003, 12, 25});
  // Old offset, new offset and capacity of each text field.
  const std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> texts = {{0, 0, 30}, {39, 41, 30}};
  WantedRecordV18 out{};
  Bytes first = craftedWanted(4);
  Bytes second = craftedWanted(5);
  for (auto [oldAt, newAt, capacity] : texts) {
    writeText(first, oldAt, "ABCDEFGH");
    writeText(second, oldAt, "XY");
  }

  Expected afterFirst = expectedWanted(bytesOf(out), first, "12252003");
  for (auto [oldAt, newAt, capacity] : texts) afterFirst.put(newAt, textField(capacity, 8, "ABCDEFGH"));
  EXPECT_EQ(hexDump(convertWanted(first, out, clock)), hexDump(afterFirst.bytes()));

  Expected afterSecond = expectedWanted(bytesOf(out), second, "12252003");
  for (auto [oldAt, newAt, capacity] : texts) afterSecond.put(newAt, textField(capacity, 2, "XY", "CDEFGH"));
  EXPECT_EQ(hexDump(convertWanted(second, out, clock)), hexDump(afterSecond.bytes()));
}

}  // namespace
}  // namespace quorvex
