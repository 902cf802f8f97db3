// Byte-wide building blocks of the game's on-disk records.
//
// Every record layout is a struct made only of these types, so its alignment is 1 and its size is the
// record size on every host. Reading or writing a record is one memcpy of the whole block.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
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

// Copies `n` bytes between buffers that do not overlap, as a text's characters go from record to
// record: in moves of a fixed size, the last of which may overlap the one before it. A copy of a
// variable length compiles into a string instruction whose start costs more than copying a text of
// a few dozen characters this way.
inline void copyTextBytes(void* to, const void* from, std::size_t n) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (n >= 16) {
    for (std::size_t k = 0; k + 16 < n; k += 16) std::memcpy(out + k, in + k, 16);
    std::memcpy(out + n - 16, in + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + n - 8, in + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + n - 4, in + n - 4, 4);
  } else if (n > 0) {
    out[0] = in[0];
    out[n / 2] = in[n / 2];
    out[n - 1] = in[n - 1];
  }
}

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
    copyTextBytes(chars.data(), text.data(), n);
    length = static_cast<Byte>(n);
  }

  friend bool operator==(const CountedString&, const CountedString&) = default;
};

// Puts the first `n` of `Count` bytes of `from` over those of `to` and leaves the bytes behind them as
// `to` holds them, for every `n` alike: each block of the range is blended under a mask of the lanes
// below `n`, the last block ending at `Count` (it may overlap the one before it: both blend the same
// bytes alike), and every block is loaded before the first is stored. A record's texts have lengths
// that vary from record to record, so a copy of `n` bytes, or a branch on it, is mispredicted in most
// records, where this runs the same instructions for every length. Both ranges are `Count` bytes long
// and do not overlap.
template <std::size_t Count>
void blendTextBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  using Block = std::uint8_t __attribute__((vector_size(16)));
  static_assert(Count >= sizeof(Block) && Count <= 255);
  constexpr std::size_t kBlocks = (Count + sizeof(Block) - 1) / sizeof(Block);
  constexpr Block kLanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const Block limit = Block{} + static_cast<std::uint8_t>(n);
  // Where block k starts: every 16 bytes, the last one ending at `Count`.
  const auto blockAt = [](std::size_t k) { return std::min(k * sizeof(Block), Count - sizeof(Block)); };
  std::array<Block, kBlocks> blended;
  for (std::size_t k = 0; k < kBlocks; ++k) {
    const std::size_t at = blockAt(k);
    Block in;
    Block out;
    std::memcpy(&in, from + at, sizeof in);
    std::memcpy(&out, to + at, sizeof out);
    const auto take = std::bit_cast<Block>(kLanes + static_cast<std::uint8_t>(at) < limit);
    blended[k] = (in & take) | (out & ~take);
  }
  for (std::size_t k = 0; k < kBlocks; ++k) {
    std::memcpy(to + blockAt(k), &blended[k], sizeof(Block));
  }
}

// Stores one counted string into another: the length byte is cut to both capacities, and only that
// many characters are copied, taken from the source's own bytes. Bytes of the destination behind the
// text keep what they held.
template <std::size_t To, std::size_t From>
void storeText(CountedString<To>& destination, const CountedString<From>& source) {
  constexpr std::size_t kCommon = std::min(From, To);
  std::size_t n = std::min<std::size_t>({source.length, From, To});
  if constexpr (kCommon >= 16) {
    blendTextBytes<kCommon>(destination.chars.data(), source.chars.data(), n);
  } else {
    std::memcpy(destination.chars.data(), source.chars.data(), n);
  }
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
