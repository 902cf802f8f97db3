// Bytes as the tests handle them: file contents, records as raw blocks, texts as bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quorvex::testsupport {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A record's whole block, text tails and reserved bytes included.
template <typename Record>
  requires(std::is_trivially_copyable_v<Record> && !std::is_convertible_v<const Record&, std::string_view>)
Bytes bytesOf(const Record& record) {
  Bytes bytes(sizeof(Record));
  std::memcpy(bytes.data(), &record, sizeof(Record));
  return bytes;
}

template <typename Record>
Record recordFrom(const Bytes& bytes) {
  if (bytes.size() != sizeof(Record)) throw std::length_error("record bytes of the wrong size");
  Record record;
  std::memcpy(&record, bytes.data(), sizeof(Record));
  return record;
}

}  // namespace quorvex::testsupport
