#include "converter/mail_conversion.h"

#include <gtest/gtest.h>

#include "records/generators.h"
#include "testsupport/record_bytes.h"
#include "testsupport/set_clock.h"

namespace quorvex {
namespace {

using namespace testsupport;

constexpr std::size_t kLines = 15;

// Where message line k (from 1) starts in each layout: 91-byte lines from 71, 101-byte lines from 75.
constexpr std::size_t oldLine(std::size_t k) { return 71 + 91 * (k - 1); }
constexpr std::size_t newLine(std::size_t k) { return 75 + 101 * (k - 1); }

Bytes craftedMail(std::uint32_t seed) {
  Bytes old = patterned(1436, seed);
  std::vector<TextAt> texts = {{0, 30}, {39, 30}};
  for (std::size_t k = 1; k <= kLines; ++k) texts.push_back({oldLine(k), 90});
  fillTexts(old, texts);
  return old;
}

Bytes convertMail(const Bytes& old, MailRecordV18& out, Clock& clock) {
  // The kind of date source a run passes, reading the test's clock.
  ClockDates dates(clock);
  convertMailRecord(recordFrom<MailRecordV17>(old), out, dates);
  return bytesOf(out);
}

// Bytes 0 to 30 stay; 0, the date text and 0 are new at 31, 32 and 73; bytes 38 to 70 sit 3 and 4
// bytes on; each 91-byte line lands at the start of its 101-byte line, whose last ten bytes keep what
// the buffer held. The old date bytes 31 to 37 are not carried.
Expected expectedMail(const Bytes& before, const Bytes& old, std::string_view date) {
  std::vector<Move> moves = {{0, 0, 31}, {38, 41, 32}, {70, 74, 1}};
  for (std::size_t k = 1; k <= kLines; ++k) moves.push_back({oldLine(k), newLine(k), 91});
  return Expected(before).moved(old, moves).put(31, {0}).date(32, date).put(73, {0});
}

TEST(MailRecord, CarriesFieldsWidensLinesAndDatesEachRecordAnew) {
  SetClock clock(CalendarDate{1999, 12, 31});
  MailRecordV18 out = recordFrom<MailRecordV18>(patterned(1590, 77));

  Bytes first = craftedMail(1);
  Bytes before = bytesOf(out);
  EXPECT_EQ(hexDump(convertMail(first, out, clock)), hexDump(expectedMail(before, first, "12311999").bytes()));

  // Midnight passes between two records; the second differs from the first only in the old date bytes.
  clock.set(CalendarDate{2000, 1, 1});
  Bytes second = first;
  putBytes(second, 31, {'9', '9', '-', '1', '2', '-', '3'});
  before = bytesOf(out);
  EXPECT_EQ(hexDump(convertMail(second, out, clock)), hexDump(expectedMail(before, second, "01012000").bytes()));
}

TEST(MailRecord, CutsAnOverlongLineToItsOwnNinetyCharacters) {
  SetClock clock(CalendarDate{2003, 12, 25});
  Bytes old = craftedMail(3);
  old[0] = 31;              // text30_0000, one above capacity
  old[39] = 255;            // text30_0042
  old[oldLine(1)] = 91;     // the smallest invalid line length
  old[oldLine(3)] = 95;     // would reach into line 4's length byte and characters
  old[oldLine(15)] = 200;   // would reach beyond the end of the old record
  MailRecordV18 out{};
  // The ten bytes behind each line's 90 characters keep the buffer's zeros: nothing of line 4 or of
  // bytes behind the record is taken.
  Expected expected = expectedMail(bytesOf(out), old, "12252003")
                          .put(0, {30})
                          .put(42, {30})
                          .put(newLine(1), {90})
                          .put(newLine(3), {90})
                          .put(newLine(15), {90});
  EXPECT_EQ(hexDump(convertMail(old, out, clock)), hexDump(expected.bytes()));
}

TEST(MailRecord, BytesBehindATextKeepWhatTheOutputBufferHeld) {
  SetClock clock(CalendarDate{2003, 12, 25});
  const std::vector<std::pair<std::size_t, std::size_t>> oldNew = {{0, 0}, {39, 42}, {oldLine(1), newLine(1)}, {oldLine(15), newLine(15)}};
  MailRecordV18 out{};
  Bytes first = craftedMail(4);
  Bytes second = craftedMail(5);
  for (auto [oldAt, newAt] : oldNew) {
    writeText(first, oldAt, "ABCDEFGH");
    writeText(second, oldAt, "XY");
  }

  Expected afterFirst = expectedMail(bytesOf(out), first, "12252003");
  afterFirst.put(0, textField(30, 8, "ABCDEFGH")).put(42, textField(30, 8, "ABCDEFGH"));
  afterFirst.put(newLine(1), textField(100, 8, "ABCDEFGH")).put(newLine(15), textField(100, 8, "ABCDEFGH"));
  EXPECT_EQ(hexDump(convertMail(first, out, clock)), hexDump(afterFirst.bytes()));

  Expected afterSecond = expectedMail(bytesOf(out), second, "12252003");
  afterSecond.put(0, textField(30, 2, "XY", "CDEFGH")).put(42, textField(30, 2, "XY", "CDEFGH"));
  afterSecond.put(newLine(1), textField(100, 2, "XY", "CDEFGH")).put(newLine(15), textField(100, 2, "XY", "CDEFGH"));
  EXPECT_EQ(hexDump(convertMail(second, out, clock)), hexDump(afterSecond.bytes()));
}

}  // namespace
}  // namespace quorvex
