// Test support for the record conversions: records as raw bytes, and expected records built from the
// offsets of the layout tables alone, never from the record structs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/bytes.h"

namespace quorvex::testsupport {

// Non-zero bytes that follow no short period and include values above 127, so a byte that lands a
// few places off, or loses its sign on the way, shows in a whole-record comparison.
inline Bytes patterned(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 24);
    if (byte == 0) byte = 0x5A;
  }
  return bytes;
}

// Puts a counted text at `offset`: its length byte, then its characters.
inline void putText(Bytes& bytes, std::size_t offset, std::uint8_t length, const std::string& chars) {
  bytes.at(offset) = length;
  std::memcpy(bytes.data() + offset + 1, chars.data(), chars.size());
}

// Overwrites bytes from `at` on.
inline void putBytes(Bytes& bytes, std::size_t at, const Bytes& values) {
  for (std::size_t i = 0; i < values.size(); ++i) bytes.at(at + i) = values[i];
}

// A run of old bytes that the conversion carries to a new offset.
struct Move {
  std::size_t from;
  std::size_t to;
  std::size_t count;
};

// A text field of the old record: where its length byte sits and its capacity.
struct TextAt {
  std::size_t at;
  std::size_t capacity;
};

// Gives every text of an old record its full length, so that all its bytes are carried over.
inline void fillTexts(Bytes& old, const std::vector<TextAt>& texts) {
  for (const TextAt& text : texts) old.at(text.at) = static_cast<std::uint8_t>(text.capacity);
}

// Writes a text into an old record: the length byte and the characters; the bytes behind stay.
inline void writeText(Bytes& old, std::size_t at, std::string_view text) {
  old.at(at) = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) old.at(at + 1 + i) = static_cast<std::uint8_t>(text[i]);
}

// An expected new record, starting from what the output buffer held before the conversion.
class Expected {
 public:
  explicit Expected(Bytes before) : bytes_(std::move(before)) {}

  Expected& moved(const Bytes& old, const std::vector<Move>& moves) {
    for (const Move& move : moves) {
      for (std::size_t i = 0; i < move.count; ++i) bytes_.at(move.to + i) = old.at(move.from + i);
    }
    return *this;
  }

  Expected& put(std::size_t at, const Bytes& values) {
    putBytes(bytes_, at, values);
    return *this;
  }

  // A date text: the length byte 8 and the eight digits.
  Expected& date(std::size_t at, std::string_view digits) {
    bytes_.at(at) = static_cast<std::uint8_t>(digits.size());
    for (std::size_t i = 0; i < digits.size(); ++i) bytes_.at(at + 1 + i) = static_cast<std::uint8_t>(digits[i]);
    return *this;
  }

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// The bytes of a stored text field: length byte, characters, then `tail` up to the capacity.
inline Bytes textField(std::size_t capacity, std::uint8_t length, std::string_view chars, std::string_view tail = {}) {
  Bytes bytes(capacity + 1, 0);
  bytes[0] = length;
  std::size_t i = 1;
  for (char c : chars) bytes.at(i++) = static_cast<std::uint8_t>(c);
  for (char c : tail) bytes.at(i++) = static_cast<std::uint8_t>(c);
  return bytes;
}

// Sixteen bytes a line, each line led by its offset, so a failed comparison shows as a line diff
// that points at the offsets that differ.
inline std::string hexDump(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string dump;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) {
      if (i != 0) dump += '\n';
      std::string offset = std::to_string(i);
      dump += std::string(4 - std::min<std::size_t>(4, offset.size()), ' ') + offset + ':';
    }
    dump += ' ';
    dump += kDigits[bytes[i] >> 4];
    dump += kDigits[bytes[i] & 0xF];
  }
  return dump;
}

}  // namespace quorvex::testsupport
