#include "records/record_types.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(LittleEndianTest, StoresTheLowByteFirstAndCarriesEveryBit) {
  Int16 word;
  word.set(0xBEEF);
  EXPECT_EQ(word.bytes[0], 0xEF);
  EXPECT_EQ(word.bytes[1], 0xBE);
  EXPECT_EQ(word.get(), 0xBEEF);
  Int32 value;
  value.set(-2);
  EXPECT_EQ(value.bytes, (std::array<Byte, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(value.get(), -2);
  static_assert(sizeof(Int16) == 2 && alignof(Int16) == 1 && sizeof(Int32) == 4 && alignof(Int32) == 1);
}

TEST(StoreTextTest, CopiesTheLengthAndCharactersAndLeavesTheTailAlone) {
  CountedString<10> source;
  source.setText("XY");
  source.chars[5] = 'Q';  // a tail byte of the source is never carried
  CountedString<10> destination;
  destination.setText("ABCDEFGH");
  storeText(destination, source);
  EXPECT_EQ(destination.length, 2);
  EXPECT_EQ(std::string(destination.chars.begin(), destination.chars.end()), std::string("XYCDEFGH\0\0", 10));
  EXPECT_EQ(destination.text(), "XY");
}

TEST(StoreTextTest, CutsAnOversizedLengthToBothCapacities) {
  CountedString<4> small;
  small.length = 200;
  small.chars = {'a', 'b', 'c', 'd'};
  CountedString<8> wide;
  storeText(wide, small);
  EXPECT_EQ(wide.length, 4);
  EXPECT_EQ(wide.text(), "abcd");
  CountedString<2> narrow;
  storeText(narrow, small);
  EXPECT_EQ(narrow.text(), "ab");
  EXPECT_EQ(small.text(), "abcd");  // a reader never goes past the capacity
}

TEST(ByteRangeTest, ReadsTheByteAsSigned) {
  ByteRange range{0, 9};
  EXPECT_TRUE(range.holds(0));
  EXPECT_TRUE(range.holds(9));
  EXPECT_FALSE(range.holds(10));
  EXPECT_FALSE(range.holds(0xFF));  // -1
  EXPECT_FALSE(range.holds(0x80));  // -128
}

}  // namespace
}  // namespace quorvex
