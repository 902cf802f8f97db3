// A run of records of a data file that the pass reads, converts and writes together, and its
// conversion in order, from the output record in front of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/record_conversion.h"
#include "toolkit/page_buffer.h"

namespace quorvex {

// The old records of a chunk as read, and the new ones as they are written, each in a buffer of its
// own that lies on the pages as the bytes lie in their file.
class RecordChunk {
 public:
  RecordChunk(std::size_t oldSize, std::size_t newSize, std::size_t capacity);

  // Puts the chunk at `count` records (at most its capacity) from record `first` (from 0).
  void place(std::uint64_t first, std::size_t count);

  std::uint64_t first() const { return first_; }
  std::size_t count() const { return count_; }
  std::uint64_t oldOffset() const { return first_ * oldSize_; }
  std::uint64_t newOffset() const { return first_ * newSize_; }
  std::size_t newSize() const { return newSize_; }

  std::span<std::uint8_t> oldBytes() { return old_.at(oldOffset(), count_ * oldSize_); }
  std::span<std::uint8_t> newBytes() { return new_.at(newOffset(), count_ * newSize_); }
  const std::uint8_t* oldRecord(std::size_t k) { return oldBytes().data() + k * oldSize_; }
  std::uint8_t* newRecord(std::size_t k) { return newBytes().data() + k * newSize_; }

 private:
  std::size_t oldSize_;
  std::size_t newSize_;
  PageBuffer old_;
  PageBuffer new_;
  std::uint64_t first_ = 0;
  std::size_t count_ = 0;
};

// What converting a chunk came to: how many records were converted, from its first, and the refusal
// of the record after them, if one was refused.
struct ChunkOutcome {
  std::size_t converted = 0;
  std::optional<RangeViolation> refusal;
};

// Converts the chunk's records one after the other into its new records, each from the output record
// that the one before it left, the first from `before`: exactly as the run's one output record goes
// from record to record. Stops at a refused record.
ChunkOutcome convertInOrder(const RecordConversion& kind, RecordChunk& chunk, std::span<const std::uint8_t> before,
                            ConversionContext& context);

// Copies the last record that converting the chunk came to into `last`, the output record that the
// records after it go on from; leaves `last` as it is when no record was converted.
void keepLastConverted(RecordChunk& chunk, const ChunkOutcome& outcome, std::span<std::uint8_t> last);

}  // namespace quorvex
