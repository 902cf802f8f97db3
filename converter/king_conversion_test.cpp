#include "converter/king_conversion.h"

#include <gtest/gtest.h>

#include "testsupport/record_bytes.h"

namespace quorvex {
namespace {

using namespace testsupport;

// The King record's text fields in the 0.17 layout: text30_0000, text15_0051, the five of texts30_0069.
const std::vector<TextAt> kOldTexts = {{0, 30}, {47, 15}, {65, 30}, {96, 30}, {127, 30}, {158, 30}, {189, 30}};
// The same fields in the 0.18 layout.
const std::vector<TextAt> kNewTexts = {{0, 30}, {51, 15}, {69, 30}, {100, 30}, {131, 30}, {162, 30}, {193, 30}};

Bytes craftedKing(std::uint32_t seed) {
  Bytes old = patterned(263, seed);
  fillTexts(old, kOldTexts);
  return old;
}

Bytes convertKing(const Bytes& old, KingRecordV18& out) {
  convertKingRecord(recordFrom<KingRecordV17>(old), out);
  return bytesOf(out);
}

// Bytes 0 to 46 stay, 05 00 00 01 is inserted, and bytes 47 to 262 sit 4 bytes further on.
Expected expectedKing(const Bytes& before, const Bytes& old) {
  return Expected(before).moved(old, {{0, 0, 47}, {47, 51, 216}}).put(47, {0x05, 0x00, 0x00, 0x01});
}

TEST(KingRecord, CarriesEveryFieldFourBytesOnBehindTheInsertedFields) {
  Bytes signedValues = craftedKing(2);
  // int32_0033 = -1, int32_0039 = INT32_MIN, int16_0045 = 0x8000, the last int32s_0224 element = -2.
  putBytes(signedValues, 33, {0xFF, 0xFF, 0xFF, 0xFF});
  putBytes(signedValues, 39, {0x00, 0x00, 0x00, 0x80});
  putBytes(signedValues, 45, {0x00, 0x80});
  putBytes(signedValues, 236, {0xFE, 0xFF, 0xFF, 0xFF});

  KingRecordV18 out = recordFrom<KingRecordV18>(patterned(267, 99));
  for (const Bytes& old : {craftedKing(1), signedValues}) {
    Bytes before = bytesOf(out);
    EXPECT_EQ(hexDump(convertKing(old, out)), hexDump(expectedKing(before, old).bytes()));
  }
}

TEST(KingRecord, CutsATextWhoseLengthByteExceedsItsCapacity) {
  Bytes old = craftedKing(3);
  old[0] = 31;    // text30_0000
  old[47] = 200;  // text15_0051
  old[65] = 255;  // texts30_0069[1]
  old[189] = 31;  // texts30_0069[5]
  KingRecordV18 out{};
  Expected expected = expectedKing(bytesOf(out), old).put(0, {30}).put(51, {15}).put(69, {30}).put(193, {30});
  EXPECT_EQ(hexDump(convertKing(old, out)), hexDump(expected.bytes()));
}

TEST(KingRecord, BytesBehindATextKeepWhatTheOutputBufferHeld) {
  KingRecordV18 out{};
  Bytes first = craftedKing(4);
  Bytes second = craftedKing(5);
  for (const TextAt& text : kOldTexts) {
    writeText(first, text.at, "ABCDEFGH");
    writeText(second, text.at, "XY");
  }

  Expected afterFirst = expectedKing(bytesOf(out), first);
  for (const TextAt& text : kNewTexts) {
    // The 0.17 tail behind the text is not carried: the fresh buffer's zeros stay.
    afterFirst.put(text.at, textField(text.capacity, 8, "ABCDEFGH"));
  }
  EXPECT_EQ(hexDump(convertKing(first, out)), hexDump(afterFirst.bytes()));

  Expected afterSecond = expectedKing(bytesOf(out), second);
  for (const TextAt& text : kNewTexts) afterSecond.put(text.at, textField(text.capacity, 2, "XY", "CDEFGH"));
  EXPECT_EQ(hexDump(convertKing(second, out)), hexDump(afterSecond.bytes()));
}

}  // namespace
}  // namespace quorvex
