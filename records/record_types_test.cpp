/*
 * Pins down the byte-level behaviour that record layouts rely on: integer byte order, text stores
 * that cut to capacity and keep the tail, and signed range checks. The text tests first fill the
 * destination with known bytes, then store, then compare the whole character array, so a stray
 * write behind the text shows as well as a wrong character. Small fixed cases come first; the
 * sweeps then run each length through the different copy paths.
 */
#include "records/record_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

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
  // In two's complement -2 is 0xFFFFFFFE, so its low byte 0xFE comes first.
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
  // The explicit 10 keeps the two zero bytes that "ABCDEFGH" never reached; without it the
  // expected string would end at the first zero.
  EXPECT_EQ(std::string(destination.chars.begin(), destination.chars.end()), std::string("XYCDEFGH\0\0", 10));
  EXPECT_EQ(destination.text(), "XY");
}

TEST(StoreTextTest, CutsAnOversizedLengthToBothCapacities) {
  CountedString<4> small;
  // Set directly, because setText would cut the length to 4; storeText then takes min(200, 4, 8) =
  // 4, and for the narrow one min(200, 4, 2) = 2.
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

// Every length byte, over texts whose bytes are all different and destinations whose tails are all
// different from them: the characters below the cut length come from the source, every other byte of
// the destination stays, whatever the capacities (the wide ones are copied in blocks, the last of
// which overlaps the one before it).
template <std::size_t To, std::size_t From>
void expectEveryLengthStored() {
  SCOPED_TRACE("from " + std::to_string(From) + " to " + std::to_string(To));
  // An int counter, since a Byte would wrap from 255 to 0 and the loop would never end.
  for (int length = 0; length <= 255; ++length) {
    CountedString<From> source;
    source.length = static_cast<Byte>(length);
    // Source bytes lie in 0x80 to 0xE3 and destination bytes in 0 to 0x63, so a byte from the
    // wrong side can never match by chance.
    for (std::size_t k = 0; k < From; ++k) source.chars[k] = static_cast<Byte>(0x80 + k % 100);
    CountedString<To> destination;
    destination.length = 0x33;
    for (std::size_t k = 0; k < To; ++k) destination.chars[k] = static_cast<Byte>(k % 100);
    const CountedString<To> before = destination;
    storeText(destination, source);
    const std::size_t cut = std::min<std::size_t>({static_cast<std::size_t>(length), From, To});
    ASSERT_EQ(destination.length, cut) << "length " << length;
    for (std::size_t k = 0; k < To; ++k) {
      ASSERT_EQ(destination.chars[k], k < cut ? source.chars[k] : before.chars[k])
          << "length " << length << ", byte " << k;
    }
  }
}

TEST(StoreTextTest, EveryLengthAtEveryCapacityTakesItsCharactersAndNothingElse) {
  // Common capacities below 16 take the plain memcpy; from 16 on the blend runs. 16 is a single
  // block, 17 has blocks at 0 and 1, and 70 has them at 0, 16, 32, 48 and 54.
  expectEveryLengthStored<2, 4>();
  expectEveryLengthStored<8, 8>();
  expectEveryLengthStored<15, 15>();
  expectEveryLengthStored<16, 16>();
  expectEveryLengthStored<17, 17>();
  expectEveryLengthStored<30, 30>();
  expectEveryLengthStored<70, 70>();
  expectEveryLengthStored<100, 100>();
  expectEveryLengthStored<255, 255>();
  expectEveryLengthStored<70, 30>();
  expectEveryLengthStored<30, 70>();
  expectEveryLengthStored<100, 90>();
}

TEST(SetTextTest, EveryLengthUpToBeyondTheCapacityLeavesTheTail) {
  std::string text;
  // 80 characters, ten past the capacity, all below 0x80 so that none equals a tail byte.
  for (int k = 0; k < 80; ++k) text.push_back(static_cast<char>('0' + k % 70));
  for (std::size_t length = 0; length <= text.size(); ++length) {
    CountedString<70> string;
    for (std::size_t k = 0; k < 70; ++k) string.chars[k] = static_cast<Byte>(0x80 + k);
    string.setText(std::string_view(text).substr(0, length));
    const std::size_t cut = std::min<std::size_t>(length, 70);
    ASSERT_EQ(string.length, cut);
    for (std::size_t k = 0; k < 70; ++k) {
      const auto expected = static_cast<Byte>(k < cut ? static_cast<Byte>(text[k]) : 0x80 + k);
      ASSERT_EQ(string.chars[k], expected) << "length " << length << ", byte " << k;
    }
  }
}

TEST(ByteRangeTest, ReadsTheByteAsSigned) {
  ByteRange range{0, 9};
  EXPECT_TRUE(range.holds(0));
  EXPECT_TRUE(range.holds(9));
  EXPECT_FALSE(range.holds(10));
  // As an unsigned 255 this would also fail the upper bound; read as signed it fails the lower
  // one.
  EXPECT_FALSE(range.holds(0xFF));  // -1
  EXPECT_FALSE(range.holds(0x80));  // -128
}

}  // namespace
}  // namespace quorvex
