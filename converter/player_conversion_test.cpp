#include "converter/player_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/record_bytes.h"

namespace quorvex {
namespace {

// Records are handled here as raw bytes at the offsets of the layout tables, so the expected 0.18
// bytes never come from the structs whose conversion is under test.
using namespace testsupport;

constexpr std::size_t kSize17 = 1313;
constexpr std::size_t kSize18 = 1355;

// The first codes of every run, worked out from the generator's definition: state s starts at 0,
// each draw sets s = s * 134775813 + 1 mod 2^32 and takes k = floor(s * 65 / 2^32) from
// A-Z a-z # $ % 0-9. The first draw (s = 1) gives k = 0, "A"; the second (s = 134775814) k = 2, "C".
const std::string kFirstCode = "AC0NRrUKYbFeE%D";
const std::string kSecondCode = "T4XyVt%uTKVeQ$S";
const std::string kThirdCode = "fJ1Sy8g2$BJJgBm";

// The new fields' starting values and a code, at their 0.18 offsets; the reserved bytes at
// 1313..1328 and 1351..1352 are left as they are.
void putNewFields(Bytes& bytes, const std::string& code) {
  for (std::size_t i = 1298; i <= 1312; ++i) bytes[i] = 0;
  bytes[1300] = 5;
  bytes[1305] = 200;
  bytes[1310] = 10;  // 16-bit, low byte first
  bytes[1329] = 1;
  putText(bytes, 1330, 15, code);
  for (std::size_t i = 1346; i <= 1350; ++i) bytes[i] = 0;
  bytes[1353] = 5;
  bytes[1354] = 0;
}

// What the first records of a run become when their 0.17 bytes are all zero.
Bytes convertedZeroRecord(const std::string& code) {
  Bytes bytes(kSize18, 0);
  putNewFields(bytes, code);
  return bytes;
}

struct TextField {
  const char* name;
  std::size_t offset17;
  std::size_t offset18;
  std::size_t capacity;
};

std::vector<TextField> textFields() {
  std::vector<TextField> fields = {
      {"text30_0000", 0, 0, 30},
      {"text30_0031", 31, 31, 30},
      {"text25_0128", 128, 128, 25},
      {"text20_0154", 169, 154, 20},
  };
  for (std::size_t k = 0; k < 6; ++k) fields.push_back({"texts70_0287", 302 + 71 * k, 287 + 71 * k, 70});
  for (std::size_t k = 0; k < 4; ++k) fields.push_back({"texts70_0728", 743 + 71 * k, 728 + 71 * k, 70});
  fields.push_back({"text70_1101", 1116, 1101, 70});
  fields.push_back({"text30_1256", 1271, 1256, 30});
  return fields;
}

// A 0.17 record with a distinct-looking byte everywhere (i mod 251, so a field read from the wrong
// offset shows): every text is full, the ranged fields lie in their ranges, bytes_0272 running
// through 0..14.
Bytes patterned17() {
  Bytes bytes(kSize17);
  for (std::size_t i = 0; i < kSize17; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  for (const TextField& field : textFields()) bytes[field.offset17] = static_cast<std::uint8_t>(field.capacity);
  bytes[63] = 7;
  for (std::uint8_t k = 0; k < 15; ++k) bytes[287 + k] = k;
  bytes[729] = 10;
  return bytes;
}

void expectViolation(const std::optional<RangeViolation>& violation, const std::string& field, int value,
                     ByteRange range) {
  ASSERT_TRUE(violation.has_value());
  EXPECT_EQ(violation->field, field);
  EXPECT_EQ(violation->value, value);
  EXPECT_EQ(violation->range.min, range.min);
  EXPECT_EQ(violation->range.max, range.max);
}

TEST(PlayerConversion, AllZeroFirstRecordGetsOnlyTheStartingValuesAndTheFirstCode) {
  PlayerRecordV18 out{};
  RandomGenerator codes;

  EXPECT_EQ(convertPlayerRecord(PlayerRecordV17{}, out, codes), std::nullopt);

  EXPECT_EQ(bytesOf(out), convertedZeroRecord(kFirstCode));
  EXPECT_EQ(codes.draws(), 15u);
}

TEST(PlayerConversion, FieldsMoveByTheOffsetRuleAndEveryNonReservedByteIsWritten) {
  Bytes in = patterned17();
  // The output record starts as 0xFF everywhere, a value the pattern never holds, so a byte that the
  // conversion fails to write shows, and so does a reserved byte that it writes.
  PlayerRecordV18 out = recordFrom<PlayerRecordV18>(Bytes(kSize18, 0xFF));
  RandomGenerator codes;

  EXPECT_EQ(convertPlayerRecord(recordFrom<PlayerRecordV17>(in), out, codes), std::nullopt);

  Bytes expected(kSize18, 0xFF);
  for (std::size_t i = 0; i < 154; ++i) expected[i] = in[i];
  for (std::size_t i = 154; i < 1298; ++i) expected[i] = in[i + 15];  // 0.17 bytes 154..168 are dropped
  putNewFields(expected, kFirstCode);
  EXPECT_EQ(bytesOf(out), expected);
}

TEST(PlayerConversion, TextTailsKeepWhatTheEarlierRecordLeft) {
  for (const TextField& field : textFields()) {
    SCOPED_TRACE(std::string(field.name) + " at " + std::to_string(field.offset18));
    PlayerRecordV18 out{};
    RandomGenerator codes;
    Bytes first(kSize17, 0);
    putText(first, field.offset17, 8, "ABCDEFGH");
    Bytes second(kSize17, 0);
    putText(second, field.offset17, 2, "XY");

    ASSERT_EQ(convertPlayerRecord(recordFrom<PlayerRecordV17>(first), out, codes), std::nullopt);
    ASSERT_EQ(convertPlayerRecord(recordFrom<PlayerRecordV17>(second), out, codes), std::nullopt);

    Bytes expected = convertedZeroRecord(kSecondCode);
    putText(expected, field.offset18, 2, "XYCDEFGH");  // the rest of the field stays zero
    EXPECT_EQ(bytesOf(out), expected);
  }
}

TEST(PlayerConversion, LengthByteAboveTheCapacityIsCutToIt) {
  struct Case {
    std::size_t offset17;
    std::size_t offset18;
    std::size_t capacity;
    std::uint8_t length;
  };
  const Case cases[] = {
      {0, 0, 30, 31},          // text30_0000
      {128, 128, 25, 26},      // text25_0128, followed in 0.17 by the dropped block
      {169, 154, 20, 255},     // text20_0154
      {956, 941, 70, 71},      // texts70_0728[4]
      {1271, 1256, 30, 200},   // text30_1256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("0.17 offset " + std::to_string(c.offset17) + ", length " + std::to_string(c.length));
    std::string chars;
    for (std::size_t j = 0; j < c.capacity; ++j) chars.push_back(static_cast<char>('a' + j % 26));
    Bytes in(kSize17, 0);
    putText(in, c.offset17, c.length, chars);
    PlayerRecordV18 out{};
    RandomGenerator codes;

    ASSERT_EQ(convertPlayerRecord(recordFrom<PlayerRecordV17>(in), out, codes), std::nullopt);

    Bytes expected = convertedZeroRecord(kFirstCode);
    putText(expected, c.offset18, static_cast<std::uint8_t>(c.capacity), chars);
    EXPECT_EQ(bytesOf(out), expected);
  }
}

TEST(PlayerConversion, RangedValuesAtBothEndsAreCarried) {
  struct Case {
    const char* field;
    std::size_t offset17;
    std::size_t offset18;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"byte_0063", 63, 63, 0},        {"byte_0063", 63, 63, 9},
      {"bytes_0272[1]", 287, 272, 0},  {"bytes_0272[1]", 287, 272, 14},
      {"bytes_0272[15]", 301, 286, 0}, {"bytes_0272[15]", 301, 286, 14},
      {"byte_0714", 729, 714, 0},      {"byte_0714", 729, 714, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + std::to_string(c.value));
    Bytes in(kSize17, 0);
    in[c.offset17] = c.value;
    PlayerRecordV18 out{};
    RandomGenerator codes;

    EXPECT_EQ(convertPlayerRecord(recordFrom<PlayerRecordV17>(in), out, codes), std::nullopt);

    Bytes expected = convertedZeroRecord(kFirstCode);
    expected[c.offset18] = c.value;
    EXPECT_EQ(bytesOf(out), expected);
  }
}

struct Refusal {
  std::vector<std::pair<std::size_t, std::uint8_t>> settings;  // 0.17 offset and byte
  std::string field;
  int value;
  ByteRange range;
};

TEST(PlayerConversion, OutOfRangeRecordIsRefusedWithoutTouchingTheOutputOrDrawing) {
  const Refusal cases[] = {
      {{{63, 0xFF}}, "byte_0063", -1, {0, 9}},
      {{{63, 10}}, "byte_0063", 10, {0, 9}},
      {{{63, 0x80}}, "byte_0063", -128, {0, 9}},
      {{{63, 0x7F}}, "byte_0063", 127, {0, 9}},
      {{{287, 0xFF}}, "bytes_0272[1]", -1, {0, 14}},
      {{{290, 15}}, "bytes_0272[4]", 15, {0, 14}},
      {{{301, 0x80}}, "bytes_0272[15]", -128, {0, 14}},
      {{{729, 11}}, "byte_0714", 11, {0, 10}},
      {{{729, 0x80}}, "byte_0714", -128, {0, 10}},
      {{{729, 0xFF}}, "byte_0714", -1, {0, 10}},
      // Several at once: the first in layout order is the one reported.
      {{{63, 10}, {729, 11}}, "byte_0063", 10, {0, 9}},
      {{{288, 20}, {295, 0xFE}}, "bytes_0272[2]", 20, {0, 14}},
      {{{729, 11}, {289, 15}}, "bytes_0272[3]", 15, {0, 14}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.field + " = " + std::to_string(c.value));
    Bytes in = patterned17();
    for (auto [offset, value] : c.settings) in[offset] = value;
    Bytes before(kSize18);
    for (std::size_t i = 0; i < kSize18; ++i) before[i] = static_cast<std::uint8_t>(i * 7 + 3);
    PlayerRecordV18 out = recordFrom<PlayerRecordV18>(before);
    RandomGenerator codes;

    expectViolation(convertPlayerRecord(recordFrom<PlayerRecordV17>(in), out, codes), c.field, c.value, c.range);

    EXPECT_EQ(bytesOf(out), before);
    EXPECT_EQ(codes.draws(), 0u);
    EXPECT_EQ(codes.state(), 0u);
  }
}

TEST(PlayerConversion, CodesAreDrawnOnePerConvertedRecordInConversionOrder) {
  PlayerRecordV18 out{};
  RandomGenerator codes;
  Bytes refused(kSize17, 0);
  refused[729] = 11;

  ASSERT_EQ(convertPlayerRecord(PlayerRecordV17{}, out, codes), std::nullopt);
  EXPECT_EQ(out.code15_1330.text(), kFirstCode);
  EXPECT_EQ(codes.draws(), 15u);

  ASSERT_NE(convertPlayerRecord(recordFrom<PlayerRecordV17>(refused), out, codes), std::nullopt);
  EXPECT_EQ(out.code15_1330.text(), kFirstCode);
  EXPECT_EQ(codes.draws(), 15u);

  ASSERT_EQ(convertPlayerRecord(PlayerRecordV17{}, out, codes), std::nullopt);
  EXPECT_EQ(bytesOf(out), convertedZeroRecord(kSecondCode));
  EXPECT_EQ(codes.draws(), 30u);

  ASSERT_EQ(convertPlayerRecord(PlayerRecordV17{}, out, codes), std::nullopt);
  EXPECT_EQ(bytesOf(out), convertedZeroRecord(kThirdCode));
  EXPECT_EQ(codes.draws(), 45u);
}

}  // namespace
}  // namespace quorvex
