#include "upgrader/player_upgrade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/record_bytes.h"

namespace quorvex {
namespace {

// Records are handled here as raw bytes at the offsets of the layout table, so the expected 0.20
// bytes never come from the structs whose conversion is under test.
using namespace testsupport;

constexpr std::size_t kSize18 = 1355;
constexpr std::size_t kSize20 = 1357;

void fill(Bytes& bytes, std::size_t from, std::size_t to, std::uint8_t value) {
  for (std::size_t i = from; i <= to; ++i) bytes[i] = value;
}

// int16_1353 and int16_1355, both 5, low byte first.
void putFives(Bytes& bytes) {
  bytes[1353] = 5;
  bytes[1354] = 0;
  bytes[1355] = 5;
  bytes[1356] = 0;
}

// What a 0.19 record becomes when its bytes are all zero.
Bytes upgradedZeroRecord() {
  Bytes bytes(kSize20, 0);
  putFives(bytes);
  return bytes;
}

struct TextField {
  const char* name;
  std::size_t offset;
  std::size_t capacity;
};

std::vector<TextField> textFields() {
  std::vector<TextField> fields = {
      {"text30_0000", 0, 30}, {"text30_0031", 31, 30}, {"text25_0128", 128, 25}, {"text20_0154", 154, 20}};
  for (std::size_t k = 0; k < 6; ++k) fields.push_back({"texts70_0287", 287 + 71 * k, 70});
  for (std::size_t k = 0; k < 4; ++k) fields.push_back({"texts70_0728", 728 + 71 * k, 70});
  fields.push_back({"text70_1101", 1101, 70});
  fields.push_back({"text30_1256", 1256, 30});
  fields.push_back({"code15_1330", 1330, 15});
  return fields;
}

// A clean 0.19 record with a distinct-looking byte everywhere (i mod 251, so a field read from the
// wrong offset shows): every text is full, the ranged fields lie in their ranges, bytes_0272 running
// through 0..14, the reserved bytes are zero, and int16_1353 holds 7.
Bytes patterned18() {
  Bytes bytes(kSize18);
  for (std::size_t i = 0; i < kSize18; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  for (const TextField& field : textFields()) bytes[field.offset] = static_cast<std::uint8_t>(field.capacity);
  bytes[63] = 7;
  for (std::uint8_t k = 0; k < 15; ++k) bytes[272 + k] = k;
  bytes[714] = 10;
  fill(bytes, 1313, 1328, 0);
  fill(bytes, 1351, 1352, 0);
  bytes[1353] = 7;
  bytes[1354] = 0;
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

TEST(PlayerUpgrade, CleanFirstRecordKeepsItsBytesAndEndsInTwoFives) {
  Bytes in = patterned18();
  PlayerRecordV20 out{};

  EXPECT_EQ(upgradePlayerRecord(recordFrom<PlayerRecordV18>(in), out), std::nullopt);

  Bytes expected(in.begin(), in.begin() + 1353);
  expected.insert(expected.end(), {0x05, 0x00, 0x05, 0x00});
  EXPECT_EQ(bytesOf(out), expected);
}

TEST(PlayerUpgrade, ReservedBytesAreNeitherReadNorWritten) {
  // From a zero output record, as at the start of a run, the reserved bytes come out zero; from an
  // output record of 0xFF (a value the pattern never holds) they keep 0xFF, and every other byte
  // shows that it was written.
  for (std::uint8_t outputBefore : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    SCOPED_TRACE("output bytes before: " + std::to_string(outputBefore));
    Bytes in = patterned18();
    fill(in, 1313, 1328, 0xAB);
    fill(in, 1351, 1352, 0xCD);
    PlayerRecordV20 out = recordFrom<PlayerRecordV20>(Bytes(kSize20, outputBefore));

    EXPECT_EQ(upgradePlayerRecord(recordFrom<PlayerRecordV18>(in), out), std::nullopt);

    Bytes expected(in.begin(), in.begin() + 1353);
    expected.resize(kSize20);
    fill(expected, 1313, 1328, outputBefore);
    fill(expected, 1351, 1352, outputBefore);
    putFives(expected);
    EXPECT_EQ(bytesOf(out), expected);
  }
}

TEST(PlayerUpgrade, IntegersAreCarriedBitForBit) {
  Bytes in(kSize18, 0);
  fill(in, 64, 65, 0xFF);                 // int16_0064 = 65535
  in[66 + 3] = 0x80;                      // int32_0066 = -2147483648
  fill(in, 1291, 1294, 0xFF);             // int32_1291 = -1
  in[1310] = 0xFE;                        // int16_1310 = 0x80FE
  in[1311] = 0x80;
  fill(in, 1349, 1350, 0xFF);             // int16_1349 = 65535
  PlayerRecordV20 out{};

  EXPECT_EQ(upgradePlayerRecord(recordFrom<PlayerRecordV18>(in), out), std::nullopt);

  Bytes expected(in.begin(), in.end());
  expected.resize(kSize20);
  putFives(expected);
  EXPECT_EQ(bytesOf(out), expected);
}

TEST(PlayerUpgrade, TextTailsKeepWhatTheEarlierRecordLeft) {
  for (const TextField& field : textFields()) {
    SCOPED_TRACE(std::string(field.name) + " at " + std::to_string(field.offset));
    PlayerRecordV20 out{};
    Bytes first(kSize18, 0);
    putText(first, field.offset, 8, "ABCDEFGH");
    Bytes second(kSize18, 0);
    putText(second, field.offset, 2, "XY");

    ASSERT_EQ(upgradePlayerRecord(recordFrom<PlayerRecordV18>(first), out), std::nullopt);
    ASSERT_EQ(upgradePlayerRecord(recordFrom<PlayerRecordV18>(second), out), std::nullopt);

    Bytes expected = upgradedZeroRecord();
    putText(expected, field.offset, 2, "XYCDEFGH");  // the rest of the field stays zero
    EXPECT_EQ(bytesOf(out), expected);
  }
}

TEST(PlayerUpgrade, LengthByteAboveTheCapacityIsCutToIt) {
  struct Case {
    std::size_t offset;
    std::size_t capacity;
    std::uint8_t length;
  };
  const Case cases[] = {
      {0, 30, 31},        // text30_0000
      {941, 70, 255},     // texts70_0728[4]
      {1330, 15, 16},     // code15_1330
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + ", length " + std::to_string(c.length));
    std::string chars;
    for (std::size_t j = 0; j < c.capacity; ++j) chars.push_back(static_cast<char>('a' + j % 26));
    Bytes in(kSize18, 0);
    putText(in, c.offset, c.length, chars);
    PlayerRecordV20 out{};

    ASSERT_EQ(upgradePlayerRecord(recordFrom<PlayerRecordV18>(in), out), std::nullopt);

    Bytes expected = upgradedZeroRecord();
    putText(expected, c.offset, static_cast<std::uint8_t>(c.capacity), chars);
    EXPECT_EQ(bytesOf(out), expected);
  }
}

TEST(PlayerUpgrade, RangedValuesAtBothEndsAreCarried) {
  struct Case {
    const char* field;
    std::size_t offset;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"byte_0063", 63, 0},       {"byte_0063", 63, 9},       {"bytes_0272[1]", 272, 0},
      {"bytes_0272[1]", 272, 14}, {"bytes_0272[15]", 286, 0}, {"bytes_0272[15]", 286, 14},
      {"byte_0714", 714, 0},      {"byte_0714", 714, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + std::to_string(c.value));
    Bytes in(kSize18, 0);
    in[c.offset] = c.value;
    PlayerRecordV20 out{};

    EXPECT_EQ(upgradePlayerRecord(recordFrom<PlayerRecordV18>(in), out), std::nullopt);

    Bytes expected = upgradedZeroRecord();
    expected[c.offset] = c.value;
    EXPECT_EQ(bytesOf(out), expected);
  }
}

TEST(PlayerUpgrade, OutOfRangeRecordIsRefusedWithoutTouchingTheOutput) {
  struct Refusal {
    std::vector<std::pair<std::size_t, std::uint8_t>> settings;  // offset and byte
    std::string field;
    int value;
    ByteRange range;
  };
  const Refusal cases[] = {
      {{{63, 0xFF}}, "byte_0063", -1, {0, 9}},
      {{{63, 10}}, "byte_0063", 10, {0, 9}},
      {{{63, 0x80}}, "byte_0063", -128, {0, 9}},
      {{{272, 0xFF}}, "bytes_0272[1]", -1, {0, 14}},
      {{{275, 15}}, "bytes_0272[4]", 15, {0, 14}},
      {{{286, 0x7F}}, "bytes_0272[15]", 127, {0, 14}},
      {{{714, 11}}, "byte_0714", 11, {0, 10}},
      {{{714, 0x80}}, "byte_0714", -128, {0, 10}},
      // Several at once: the first in layout order is the one reported.
      {{{63, 10}, {714, 11}}, "byte_0063", 10, {0, 9}},
      {{{714, 0xFF}, {280, 0xF0}}, "bytes_0272[9]", -16, {0, 14}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.field + " = " + std::to_string(c.value));
    Bytes in = patterned18();
    for (auto [offset, value] : c.settings) in[offset] = value;
    Bytes before(kSize20);
    for (std::size_t i = 0; i < kSize20; ++i) before[i] = static_cast<std::uint8_t>(i * 7 + 3);
    PlayerRecordV20 out = recordFrom<PlayerRecordV20>(before);

    expectViolation(upgradePlayerRecord(recordFrom<PlayerRecordV18>(in), out), c.field, c.value, c.range);

    EXPECT_EQ(bytesOf(out), before);
  }
}

}  // namespace
}  // namespace quorvex
