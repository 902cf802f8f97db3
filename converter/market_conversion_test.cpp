/*
 * Checks the market record conversion byte for byte: a test crafts a 149-byte old record, converts
 * it through convertMarket and compares a hex dump of the whole 151-byte output with the expected
 * bytes. The expectation starts from what the output buffer held before the call, so that snapshot
 * has to be taken before converting; bytes the conversion leaves alone are then checked too. A
 * settable clock fixes the date and counts how often it is read.
 */
#include "converter/market_conversion.h"

#include <gtest/gtest.h>

#include <tuple>

#include "records/generators.h"
#include "testsupport/record_bytes.h"
#include "testsupport/set_clock.h"

namespace quorvex {
namespace {

using namespace testsupport;

constexpr std::size_t kOld0002 = 2;  // the ranged byte, 0..14

// A record with every text at full length and byte_0002 inside its range.
Bytes craftedMarket(std::uint32_t seed) {
  Bytes old = patterned(149, seed);
  fillTexts(old, {{3, 30}, {45, 30}, {77, 70}});
  // Set after the pattern, which could otherwise leave a value outside 0..14 here and have the
  // record refused.
  old[kOld0002] = 11;
  return old;
}

std::optional<RangeViolation> convertMarket(const Bytes& old, MarketRecordV18& out, Clock& clock) {
  // The kind of date source a run passes, reading the test's clock.
  ClockDates dates(clock);
  return convertMarketRecord(recordFrom<MarketRecordV17>(old), out, dates);
}

// Bytes 0 to 33 stay, the date text fills 34 to 42, and bytes 41 to 148 sit 2 bytes on; the old date
// bytes 34 to 40 are not carried.
Expected expectedMarket(const Bytes& before, const Bytes& old, std::string_view date) {
  // Each triple is old offset, new offset and count: 41 + 108 = 149 reaches the end of the old
  // record, 43 + 108 = 151 that of the new one. The new date takes a length byte and eight
  // characters, 9 bytes in place of 7, hence the shift by 2.
  return Expected(before).moved(old, {{0, 0, 34}, {41, 43, 108}}).date(34, date);
}

TEST(MarketRecord, CarriesFieldsTwoBytesOnAndDatesEachRecordAnew) {
  SetClock clock(CalendarDate{1999, 12, 31});
  MarketRecordV18 out = recordFrom<MarketRecordV18>(patterned(151, 33));

  Bytes first = craftedMarket(1);
  Bytes before = bytesOf(out);
  EXPECT_EQ(convertMarket(first, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expectedMarket(before, first, "12311999").bytes()));

  // Midnight passes; the second record carries a negative 16-bit and 32-bit value.
  clock.set(CalendarDate{2000, 1, 1});
  Bytes second = craftedMarket(2);
  putBytes(second, 0, {0xFF, 0xFF});              // int16_0000
  // The low byte comes first, so this is -2147483648, and the two bytes put at offset 0 are -1.
  putBytes(second, 41, {0x00, 0x00, 0x00, 0x80});  // int32_0043
  // Taken again because the buffer now holds the first converted record, over which the second one
  // is laid.
  before = bytesOf(out);
  EXPECT_EQ(convertMarket(second, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expectedMarket(before, second, "01012000").bytes()));
}

TEST(MarketRecord, CarriesTheRangedValueAtBothEndsOfItsRange) {
  for (Byte value : {Byte{0}, Byte{14}}) {
    SCOPED_TRACE(static_cast<int>(value));
    SetClock clock(CalendarDate{2003, 12, 25});
    Bytes old = craftedMarket(3);
    old[kOld0002] = value;
    MarketRecordV18 out{};
    Bytes before = bytesOf(out);
    EXPECT_EQ(convertMarket(old, out, clock), std::nullopt);
    EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expectedMarket(before, old, "12252003").bytes()));
  }
}

TEST(MarketRecord, RefusesAnOutOfRangeValueAndTouchesNothing) {
  // The stored byte counts as signed: 0xFF is -1 and 0x80 is -128, both below the range, while 15
  // is the first value above it.
  const std::vector<std::pair<Byte, int>> refusals = {{0xFF, -1}, {15, 15}, {0x7F, 127}, {0x80, -128}};
  for (auto [stored, value] : refusals) {
    SCOPED_TRACE(value);
    SetClock clock(CalendarDate{2003, 12, 25});
    Bytes old = craftedMarket(4);
    old[kOld0002] = stored;
    Bytes before = patterned(151, 66);
    MarketRecordV18 out = recordFrom<MarketRecordV18>(before);
    EXPECT_EQ(convertMarket(old, out, clock), (RangeViolation{"byte_0002", value, {0, 14}}));
    EXPECT_EQ(hexDump(bytesOf(out)), hexDump(before));
    // The refusal comes before the date is asked for. The clock is made anew for each case, so the
    // count belongs to this one alone.
    EXPECT_EQ(clock.calls(), 0);
  }
}

TEST(MarketRecord, CutsATextWhoseLengthByteExceedsItsCapacity) {
  SetClock clock(CalendarDate{2003, 12, 25});
  Bytes old = craftedMarket(5);
  old[3] = 31;    // text30_0003
  old[45] = 200;  // text30_0047
  old[77] = 255;  // text70_0079
  MarketRecordV18 out{};
  // expectedMarket moves the raw length bytes 31, 200 and 255 along; the puts come after it and
  // replace them with the capacities 30, 30 and 70.
  Expected expected = expectedMarket(bytesOf(out), old, "12252003").put(3, {30}).put(47, {30}).put(79, {70});
  EXPECT_EQ(convertMarket(old, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(expected.bytes()));
}

TEST(MarketRecord, BytesBehindATextKeepWhatTheOutputBufferHeld) {
  SetClock clock(CalendarDate{2003, 12, 25});
  // Old offset, new offset and capacity of each text field.
  const std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> texts = {{3, 3, 30}, {45, 47, 30}, {77, 79, 70}};
  MarketRecordV18 out{};
  Bytes first = craftedMarket(6);
  Bytes second = craftedMarket(7);
  for (auto [oldAt, newAt, capacity] : texts) {
    writeText(first, oldAt, "ABCDEFGH");
    writeText(second, oldAt, "XY");
  }

  Expected afterFirst = expectedMarket(bytesOf(out), first, "12252003");
  for (auto [oldAt, newAt, capacity] : texts) afterFirst.put(newAt, textField(capacity, 8, "ABCDEFGH"));
  EXPECT_EQ(convertMarket(first, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(afterFirst.bytes()));

  Expected afterSecond = expectedMarket(bytesOf(out), second, "12252003");
  // Length 2 and "XY" come from the second record, while "CDEFGH" is what the first one left in
  // the buffer.
  for (auto [oldAt, newAt, capacity] : texts) afterSecond.put(newAt, textField(capacity, 2, "XY", "CDEFGH"));
  EXPECT_EQ(convertMarket(second, out, clock), std::nullopt);
  EXPECT_EQ(hexDump(bytesOf(out)), hexDump(afterSecond.bytes()));
}

}  // namespace
}  // namespace quorvex
