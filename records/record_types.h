// Byte-wide building blocks of the game's on-disk records.
//
// Every record layout is a struct made only of these types, so its alignment is 1 and its size is the
// record size on every host. Reading or writing a record is one memcpy of the whole block.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvex {

// A little-endian integer stored as raw bytes. `Value` fixes how the bits are read: the record
// conversions only carry most fields bit for bit, so unsigned types serve wherever the game leaves the
// signedness open.
template <typename Value>
struct LittleEndian {
  std::array<std::uint8_t, sizeof(Value)> bytes{};

  Value get() const {
    std::make_unsigned_t<Value> bits = 0;
    for (std::size_t i = 0; i < sizeof(Value); ++i) {
      bits |= static_cast<std::make_unsigned_t<Value>>(bytes[i]) << (8 * i);
    }
    return static_cast<Value>(bits);
  }

  void set(Value value) {
    auto bits = static_cast<std::make_unsigned_t<Value>>(value);
    for (std::size_t i = 0; i < sizeof(Value); ++i) {
      bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
  }

  friend bool operator==(const LittleEndian&, const LittleEndian&) = default;
};

using Int16 = LittleEndian<std::uint16_t>;  // a 16-bit field carried bit for bit
using Int32 = LittleEndian<std::int32_t>;   // a 32-bit signed field
using Byte = std::uint8_t;                  // an 8-bit field, or one character
using Int16Pair = std::array<Int16, 2>;
using BytePair = std::array<Byte, 2>;

// A text of at most `Capacity` characters: a length byte and `Capacity` character bytes. Bytes behind
// the text are not significant but are kept as they are: stores never touch them.
template <std::size_t Capacity>
struct CountedString {
  static_assert(Capacity >= 1 && Capacity <= 255);
  static constexpr std::size_t capacity = Capacity;

  Byte length = 0;
  std::array<Byte, Capacity> chars{};

  // The text as the game reads it: the length byte cut to the capacity.
  std::string text() const {
    std::size_t n = std::min<std::size_t>(length, Capacity);
    return std::string(reinterpret_cast<const char*>(chars.data()), n);
  }

  // Stores a text: length byte and characters, cut to the capacity; the bytes behind stay as they are.
  void setText(std::string_view text) {
    std::size_t n = std::min(text.size(), Capacity);
    std::memcpy(chars.data(), text.data(), n);
    length = static_cast<Byte>(n);
  }

  friend bool operator==(const CountedString&, const CountedString&) = default;
};

// Stores one counted string into another: the length byte is cut to both capacities, and only that
// many characters are copied, taken from the source's own bytes. Bytes of the destination behind the
// text keep what they held.
template <std::size_t To, std::size_t From>
void storeText(CountedString<To>& destination, const CountedString<From>& source) {
  std::size_t n = std::min<std::size_t>({source.length, From, To});
  std::memcpy(destination.chars.data(), source.chars.data(), n);
  destination.length = static_cast<Byte>(n);
}

// A declared range of a one-byte field, which the old layouts held as a signed 8-bit number.
struct ByteRange {
  int min;
  int max;
  bool holds(Byte value) const {
    int signedValue = static_cast<std::int8_t>(value);
    return signedValue >= min && signedValue <= max;
  }
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

}  // namespace quorvex
